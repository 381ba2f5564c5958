#pragma once

#include <memory>

#include "shell/platform.h"

namespace pellucora::platform::linux_os {

// Opens the X11/Wayland display and the WebKitGTK engine.
Result<std::unique_ptr<shell::Desktop>> open_gtk_desktop(const shell::Config& config);

}  // namespace pellucora::platform::linux_os
