#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "shell/http_client.h"

namespace pellucora::updates {

using shell::is_success;

// The reason phrase registered for `status` (IANA HTTP Status Code Registry, RFC 9110 names).
std::optional<std::string_view> reason_phrase(long status);

// "404 Not Found"; "<unknown status code>" in place of a phrase the registry lacks.
std::string status_text(long status);

}  // namespace pellucora::updates
