#pragma once

#include <memory>

#include "shell/platform.h"

namespace pellucora::platform::windows {

// The desktop on Win32: the message loop of the main thread, tasks posted to it from any thread,
// native message boxes, monitors, the shell's handlers for URLs and installers, and windows
// showing WebView2 browser views. Where no engine runtime is installed, asking for a window shows
// the missing-runtime dialog and fails. The views keep their data in the configuration's engine
// data folder and serve its assets on the local content origin.
std::unique_ptr<shell::Desktop> make_win32_desktop(const shell::Config& config);

}  // namespace pellucora::platform::windows
