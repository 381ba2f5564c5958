#include <string>
#include <type_traits>

#include "platform/linux/curl/curl_http_client.h"
#include "platform/linux/modules.h"

extern "C" [[gnu::visibility("default")]] pellucora::shell::HttpClient* pellucora_make_http_client(
    const pellucora::shell::HttpClientSettings* settings, std::string* error) {
  using namespace pellucora::platform::linux_os;
  static_assert(std::is_same_v<decltype(&pellucora_make_http_client), HttpEntry>);
  return hand_over(make_curl_http_client(*settings), error);
}
