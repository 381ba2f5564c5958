// Any payload under either tag decodes without a crash, into valid UTF-8,
// and what the program sends decodes back to what it encoded.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.h"
#include "deeplink/handoff_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pellucora;
  std::string_view payload(reinterpret_cast<const char*>(data), size);
  for (std::uint64_t tag : {deeplink::handoff_tag, deeplink::legacy_handoff_tag}) {
    auto launch = deeplink::decode_handoff(tag, payload);
    if (!launch || !is_valid_utf8(launch->working_directory)) std::abort();
    for (const std::string& argument : launch->arguments) {
      if (!is_valid_utf8(argument)) std::abort();
    }
    if (tag == deeplink::handoff_tag) {
      auto again = deeplink::decode_handoff(
          tag, deeplink::encode_handoff(launch->working_directory, launch->arguments));
      if (!again || again->working_directory != launch->working_directory ||
          again->arguments != launch->arguments) {
        std::abort();
      }
    }
  }
  return 0;
}
