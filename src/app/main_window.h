#pragma once

#include <string>
#include <string_view>

#include "shell/builder.h"
#include "shell/window_options.h"

namespace pellucora::app {

inline constexpr std::string_view main_window_title = "Pellucora Core";
inline constexpr shell::LogicalSize main_window_size{1280, 800};
inline constexpr shell::LogicalSize main_window_min_size{900, 600};

// "PellucoraDesktop/" + the program version.
std::string user_agent();

// The hook the shell runs once when its event loop is ready: it opens the main
// window on the start URL and wires up what depends on it.
shell::SetupHook make_setup_hook(std::string start_url, std::string allowed_origin);

}  // namespace pellucora::app
