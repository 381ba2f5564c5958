#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace pellucora::app {

inline constexpr std::string_view start_url_variable = "PELLUCORA_DESK_URL";
inline constexpr std::string_view invalid_start_url_message =
    "PELLUCORA_DESK_URL must be a valid URL";

struct StartUrl {
  std::string text;
  std::string allowed_origin;
};

// The variable's value when it is set and valid UTF-8 (used as it is, even
// when empty), else `default_url`; refused when it has no origin text.
Result<StartUrl> resolve_start_url(const char* variable_value, std::string_view default_url);

}  // namespace pellucora::app
