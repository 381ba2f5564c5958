#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"

// The platform's HTTP stack (libcurl on Linux, WinHTTP on Windows): TLS with the system's trust
// store, the system's proxy configuration, redirects followed.
namespace pellucora::shell {

using Headers = std::vector<std::pair<std::string, std::string>>;

struct HttpClientSettings {
  std::string user_agent;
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

}  // namespace pellucora::shell
