#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace pellucora::platform::linux_os {

// The X server time that an X11 startup notification id carries after its last "_TIME"
// (https://specifications.freedesktop.org/startup-notification-spec/): the time of the user's
// action that started the launch. None for ids without it, such as XDG activation tokens.
inline std::optional<std::uint32_t> startup_id_time(std::string_view id) {
  constexpr std::string_view marker = "_TIME";
  std::size_t at = id.rfind(marker);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view digits = id.substr(at + marker.size());
  if (digits.empty() || digits.size() > 10) return std::nullopt;
  std::uint64_t time = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    time = time * 10 + static_cast<std::uint64_t>(c - '0');
  }
  // 0 means "now" to the X server and a window manager; it is no user's time.
  if (time == 0 || time > UINT32_MAX) return std::nullopt;
  return static_cast<std::uint32_t>(time);
}

}  // namespace pellucora::platform::linux_os
