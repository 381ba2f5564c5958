#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"

// The platform's HTTP stack (libcurl on Linux, WinHTTP on Windows): TLS with the system's trust
// store, the system's proxy configuration, redirects followed.
namespace pellucora::shell {

using Headers = std::vector<std::pair<std::string, std::string>>;

// 200 to 299: the statuses whose body is used.
constexpr bool is_success(long status) { return status >= 200 && status <= 299; }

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

// The longest successful body a request takes in. A body announced longer is refused before any
// of it is read; one that turns out longer ends the transfer when the limit is passed. Either
// way the response's body is a failure with `message`.
struct BodyLimit {
  std::uint64_t bytes = std::numeric_limits<std::uint64_t>::max();
  std::string message;
};

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  // One GET request; fails (with the client's message) when no status arrived. Bytes a server
  // sends beyond the Content-Length it announced are not part of the body.
  [[nodiscard]] virtual Result<HttpResponse> get(const std::string& url, const Headers& headers,
                                                 const BodyLimit& limit) = 0;
};

using HttpClientFactory =
    std::function<Result<std::unique_ptr<HttpClient>>(const HttpClientSettings&)>;

}  // namespace pellucora::shell
