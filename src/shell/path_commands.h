#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "shell/app.h"

namespace pellucora::shell {

// A well-known folder by name ("Home", "Temp", "Cache", "Config", "Data",
// "LocalData", "AppData", "AppLocalData", "AppConfig", "AppCache"), following
// the XDG base directory rules; the App… folders end in the application id.
std::optional<std::filesystem::path> base_directory(std::string_view name,
                                                    std::string_view app_id);

// Registers the "plugin:path|…" helpers.
void register_path_commands(const App& app);

}  // namespace pellucora::shell
