/*
 * Encodes a launch's working directory and arguments into one handoff payload. It decodes payloads
 * of the current and the legacy tag back into a ForwardedLaunch. Both directions repair invalid
 * UTF-8. Decoding repairs the whole payload before splitting, which cannot disturb a separator
 * because both separators are ASCII.
 */
#include "deeplink/handoff_codec.h"

#include "base/utf8.h"

namespace pellucora::deeplink {

std::string encode_handoff(std::string_view working_directory,
                           const std::vector<std::string>& arguments) {
  std::string payload = to_valid_utf8(working_directory);
  for (const std::string& argument : arguments) {
    payload.push_back('\0');
    payload += to_valid_utf8(argument);
  }
  return payload;
}

std::optional<ForwardedLaunch> decode_handoff(std::uint64_t tag, std::string_view payload) {
  char separator;
  if (tag == handoff_tag) {
    separator = '\0';
  } else if (tag == legacy_handoff_tag) {
    separator = '|';
    // Legacy text ends at the first 0x00; with none, find gives npos and the whole payload stays.
    payload = payload.substr(0, payload.find('\0'));
  } else {
    return std::nullopt;
  }
  std::string text = to_valid_utf8(payload);

  ForwardedLaunch launch;
  std::size_t start = 0;
  std::size_t end = text.find(separator);
  launch.working_directory = text.substr(0, end);
  // The first piece is the working directory and each later separator starts one argument, so
  // "/home\0a\0" decodes to "/home" with the arguments "a" and "".
  while (end != std::string::npos) {
    start = end + 1;
    end = text.find(separator, start);
    launch.arguments.push_back(text.substr(start, end == std::string::npos ? end : end - start));
  }
  return launch;
}

}  // namespace pellucora::deeplink
