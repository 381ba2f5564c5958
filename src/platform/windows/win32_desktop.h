#pragma once

#include <memory>

#include "shell/platform.h"

namespace pellucora::platform::windows {

// The desktop on Win32: the message loop of the main thread, tasks posted to it from any thread,
// native message boxes, monitors, and the shell's handlers for URLs and installers. Browser
// windows need the WebView2 engine; where none is installed, asking for one shows the
// missing-runtime dialog and fails.
std::unique_ptr<shell::Desktop> make_win32_desktop();

}  // namespace pellucora::platform::windows
