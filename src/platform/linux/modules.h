#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"
#include "shell/platform.h"

// The GTK/WebKit desktop and the libcurl HTTP stack are modules loaded at run time: a later
// launch, which only hands its command line over, never maps their libraries. Each module
// exports one C entry point; ownership of what it returns passes to the caller.
namespace pellucora::platform::linux_os {

inline constexpr std::string_view desktop_module = "libpellucora-gtk.so";
inline constexpr const char* desktop_entry = "pellucora_open_desktop";
using DesktopEntry = shell::Desktop* (*)(const shell::Config* config, std::string* error);

inline constexpr std::string_view http_module = "libpellucora-curl.so";
inline constexpr const char* http_entry = "pellucora_make_http_client";
using HttpEntry = shell::HttpClient* (*)(const shell::HttpClientSettings* settings,
                                         std::string* error);

// Loads the module `file` of this program (beside `executable`, else in
// ../lib/pellucora-core from its folder) and returns its `entry`. Modules stay loaded.
[[nodiscard]] Result<void*> load_module_entry(const std::filesystem::path& executable,
                                              std::string_view file, const char* entry);

}  // namespace pellucora::platform::linux_os
