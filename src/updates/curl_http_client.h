#pragma once

#include <memory>

#include "base/result.h"
#include "updates/http_client.h"

namespace pellucora::updates {

// An HTTP client on libcurl: server certificates and host names verified against the system
// trust store (or the OpenSSL SSL_CERT_FILE / SSL_CERT_DIR override), the proxy environment
// variables unless the settings say otherwise, at most 10 redirects, http and https only.
[[nodiscard]] Result<std::unique_ptr<HttpClient>> make_curl_http_client(
    const HttpClientSettings& settings);

// "pellucora-updater/" followed by the program's version.
std::string updater_user_agent();

}  // namespace pellucora::updates
