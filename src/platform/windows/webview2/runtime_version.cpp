#include "platform/windows/webview2/runtime_version.h"

#include <charconv>
#include <cstddef>
#include <system_error>

namespace pellucora::platform::windows::webview2 {

std::optional<RuntimeVersion> parse_runtime_version(std::string_view text) {
  RuntimeVersion version;
  std::size_t position = 0;
  for (std::size_t index = 0; index < version.parts.size(); ++index) {
    if (index > 0) {
      if (position >= text.size() || text[position] != '.') return std::nullopt;
      ++position;
    }
    // from_chars takes no sign and no leading space, fails on an empty part and on overflow.
    const char* first = text.data() + position;
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(first, last, version.parts[index]);
    if (error != std::errc()) return std::nullopt;
    position = static_cast<std::size_t>(end - text.data());
  }
  if (position != text.size()) return std::nullopt;
  return version;
}

std::string to_text(const RuntimeVersion& version) {
  std::string text;
  for (const std::uint32_t part : version.parts) {
    if (!text.empty()) text += '.';
    text += std::to_string(part);
  }
  return text;
}

}  // namespace pellucora::platform::windows::webview2
