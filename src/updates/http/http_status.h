#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pellucora::updates {

// 200 to 299.
constexpr bool is_success(long status) { return status >= 200 && status <= 299; }

// The reason phrase registered for `status` (IANA HTTP Status Code Registry, RFC 9110 names).
std::optional<std::string_view> reason_phrase(long status);

// "404 Not Found"; "<unknown status code>" in place of a phrase the registry lacks.
std::string status_text(long status);

}  // namespace pellucora::updates
