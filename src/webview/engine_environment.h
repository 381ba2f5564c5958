#pragma once

#include <filesystem>
#include <string_view>

#include "shell/config.h"

namespace pellucora::webview {

// The per-user folder in which the engine keeps the hosted app's data:
// $XDG_DATA_HOME/<identifier>, else ~/.local/share/<identifier>. It depends
// only on the user and the identifier, so an update keeps it.
std::filesystem::path data_directory(std::string_view identifier, const char* xdg_data_home,
                                     const char* home);

// The environment every browser view of the program gets.
shell::EngineEnvironment engine_environment(std::string_view identifier);

}  // namespace pellucora::webview
