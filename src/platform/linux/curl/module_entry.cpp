#include <string>
#include <type_traits>

#include "platform/linux/curl/curl_http_client.h"
#include "platform/linux/modules.h"

extern "C" [[gnu::visibility("default")]] pellucora::shell::HttpClient* pellucora_make_http_client(
    const pellucora::shell::HttpClientSettings* settings, std::string* error) {
  static_assert(std::is_same_v<decltype(&pellucora_make_http_client),
                               pellucora::platform::linux_os::HttpEntry>);
  auto client = pellucora::platform::linux_os::make_curl_http_client(*settings);
  if (!client) {
    *error = client.error().message;
    return nullptr;
  }
  return client->release();
}
