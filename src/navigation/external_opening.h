#pragma once

#include <string>
#include <string_view>

#include "shell/app.h"

namespace pellucora::navigation {

inline constexpr std::string_view open_failed_line = "failed to open external url ";

// Hands `url_text`, unchanged, to the desktop's default application for its
// scheme through the opener service. A refusal costs one diagnostic line.
void open_external(const shell::App& app, const std::string& url_text);

}  // namespace pellucora::navigation
