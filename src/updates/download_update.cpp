#include "updates/download_update.h"

#include "updates/http_status.h"
#include "updates/messages.h"

namespace pellucora::updates {

Result<std::string> download_update(const PendingUpdate& update,
                                    const HttpClientFactory& make_client) {
  const Headers headers = with_default_accept(update.headers, text::kAcceptOctetStream);
  auto client = make_client(update.http);
  if (!client) return fail(client.error().message);
  auto response = (*client)->get(update.download_url.href(), headers);
  if (!response) return fail(response.error().message);
  if (response->status < 200 || response->status > 299) {
    return fail(text::fill(text::kDownloadStatus, {status_text(response->status)}));
  }
  if (!response->body) return fail(response->body.error().message);
  return std::move(*response->body);
}

}  // namespace pellucora::updates
