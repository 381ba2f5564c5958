#pragma once

#include <windows.h>

#include "shell/platform.h"

namespace pellucora::platform::windows {

// A monitor as the shell sees it: its device name, its area in physical pixels and the scale
// of its effective DPI.
shell::Monitor describe_monitor(HMONITOR monitor);

}  // namespace pellucora::platform::windows
