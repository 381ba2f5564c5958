#pragma once

#include <memory>

#include "base/result.h"
#include "shell/http_client.h"

namespace pellucora::platform::linux_os {

// An HTTP client on libcurl: server certificates and host names verified against the system
// trust store (or the OpenSSL SSL_CERT_FILE / SSL_CERT_DIR override), the proxy environment
// variables, at most 10 redirects, http and https only.
[[nodiscard]] Result<std::unique_ptr<shell::HttpClient>> make_curl_http_client(
    const shell::HttpClientSettings& settings);

}  // namespace pellucora::platform::linux_os
