#pragma once

#include <string>
#include <string_view>

#include "shell/config.h"

namespace pellucora::settings {

inline constexpr std::string_view product_name = "Pellucora Core";

// "https://" + the web application's host + "/desktop".
std::string default_start_url();

// The "updater" service's endpoint on the update host.
std::string update_endpoint();

// The program's built-in settings: identity, package information, the service
// settings map, permissions, assets and the window icon. The engine
// environment is left empty for the caller to fill in.
shell::Config make_builtin_settings();

}  // namespace pellucora::settings
