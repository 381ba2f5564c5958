#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"

namespace pellucora::updates {

using Headers = std::vector<std::pair<std::string, std::string>>;

// How a client is configured; the same for the manifest requests and the download.
struct HttpClientSettings {
  std::optional<std::chrono::milliseconds> timeout;  // covers the whole request
  std::optional<std::string> proxy;                  // for every scheme
  bool no_proxy = false;                             // wins over `proxy` and the environment
  bool accept_invalid_certs = false;
  bool accept_invalid_hostnames = false;
};

struct HttpResponse {
  long status = 0;
  // The whole body, or the client's message when receiving it failed. Only meaningful for
  // statuses 200 to 299; clients may skip the body of other answers.
  Result<std::string> body;
};

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  // One GET request; fails (with the client's message) when no status arrived.
  [[nodiscard]] virtual Result<HttpResponse> get(const std::string& url,
                                                 const Headers& headers) = 0;
};

using HttpClientFactory =
    std::function<Result<std::unique_ptr<HttpClient>>(const HttpClientSettings&)>;

// Header names compare without regard to letter case (RFC 9110 section 5.1).
bool has_header(const Headers& headers, std::string_view name);

// `headers` plus an Accept header with `value`, unless they hold one already.
Headers with_default_accept(Headers headers, std::string_view value);

}  // namespace pellucora::updates
