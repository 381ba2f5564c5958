#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The version of an installed WebView2 runtime, "a.b.c.d", as its install folder is named.
namespace pellucora::platform::windows::webview2 {

struct RuntimeVersion {
  std::array<std::uint32_t, 4> parts{};

  // Part by part, most significant first: 100.0.0.0 is newer than 99.9.9999.99.
  friend auto operator<=>(const RuntimeVersion&, const RuntimeVersion&) = default;
};

// The oldest runtime whose interfaces this program uses; older ones are passed over as if absent.
inline constexpr RuntimeVersion kMinimumRuntimeVersion{{86, 0, 616, 0}};

// Exactly four decimal parts joined by dots, each within 32 bits; anything else (fewer or more
// parts, signs, spaces, empty parts) is no version.
std::optional<RuntimeVersion> parse_runtime_version(std::string_view text);

std::string to_text(const RuntimeVersion& version);

}  // namespace pellucora::platform::windows::webview2
