/*
 * Maps a lower-case scheme to one of the special schemes, or to not_special, and gives each its
 * default port; all of it is usable at compile time.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace pellucora::url::detail {

// https://url.spec.whatwg.org/#special-scheme
enum class SchemeType : std::uint8_t { not_special, http, https, ws, wss, ftp, file };

// `scheme` must already be lower case.
constexpr SchemeType scheme_type(std::string_view scheme) {
  if (scheme == "http") return SchemeType::http;
  if (scheme == "https") return SchemeType::https;
  if (scheme == "ws") return SchemeType::ws;
  if (scheme == "wss") return SchemeType::wss;
  if (scheme == "ftp") return SchemeType::ftp;
  if (scheme == "file") return SchemeType::file;
  // Other strings, including upper-case spellings such as "HTTP", fall through to not_special.
  return SchemeType::not_special;
}

constexpr bool is_special(SchemeType type) { return type != SchemeType::not_special; }

// https://url.spec.whatwg.org/#default-port
constexpr std::optional<std::uint16_t> default_port(SchemeType type) {
  switch (type) {
    case SchemeType::http:
    case SchemeType::ws:
      return 80;
    case SchemeType::https:
    case SchemeType::wss:
      return 443;
    case SchemeType::ftp:
      return 21;
    case SchemeType::file:
    case SchemeType::not_special:
      // file is special yet has no default port, like non-special schemes.
      break;
  }
  return std::nullopt;
}

}  // namespace pellucora::url::detail
