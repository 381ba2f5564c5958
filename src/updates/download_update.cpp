#include "updates/download_update.h"

#include "base/text.h"
#include "updates/http/http_status.h"
#include "updates/http/request_headers.h"
#include "updates/messages.h"

namespace pellucora::updates {

Result<std::string> download_update(const UpdaterContext& context, const PendingUpdate& update,
                                    const shell::HttpClientFactory& make_client) {
  auto client = make_client(http_client_settings(context));
  if (!client) return fail(client.error().message);
  auto response = (*client)->get(update.download_url.href(),
                                 with_default_accept({}, text::kAcceptOctetStream));
  if (!response) return fail(response.error().message);
  if (!is_success(response->status)) {
    return fail(fill(text::kDownloadStatus, {status_text(response->status)}));
  }
  if (!response->body) return fail(response->body.error().message);
  return std::move(*response->body);
}

}  // namespace pellucora::updates
