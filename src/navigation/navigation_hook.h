#pragma once

#include <string>

#include "shell/app.h"
#include "shell/window_options.h"

namespace pellucora::navigation {

// The main window's navigation hook: owns its copy of the allowed origin text
// and an application handle through which it opens external targets.
shell::NavigationHook make_navigation_hook(shell::App app, std::string allowed_origin);

}  // namespace pellucora::navigation
