#pragma once

#include <string_view>

#include "shell/http_client.h"

namespace pellucora::updates {

// Header names compare without regard to letter case (RFC 9110 section 5.1).
bool has_header(const shell::Headers& headers, std::string_view name);

// `headers` plus an Accept header with `value`, unless they hold one already.
shell::Headers with_default_accept(shell::Headers headers, std::string_view value);

}  // namespace pellucora::updates
