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
  const shell::BodyLimit limit{
      context.largest_package,
      fill(text::kPackageTooLarge, {std::to_string(context.largest_package >> 20)})};
  auto response = (*client)->get(update.download_url.href(),
                                 with_default_accept({}, text::kAcceptOctetStream), limit);
  if (!response) return fail(response.error().message);
  if (!is_success(response->status)) {
    return fail(fill(text::kDownloadStatus, {status_text(response->status)}));
  }
  if (!response->body) return fail(response->body.error().message);
  return std::move(*response->body);
}

}  // namespace pellucora::updates
