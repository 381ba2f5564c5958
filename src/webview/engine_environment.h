#pragma once

#include <string_view>

#include "shell/config.h"

namespace pellucora::webview {

// The environment every browser view of the program gets. The engine keeps the hosted app's
// data in the user's data folder joined with `identifier`, which depends only on the user and
// the identifier, so an update keeps it.
shell::EngineEnvironment engine_environment(std::string_view identifier);

}  // namespace pellucora::webview
