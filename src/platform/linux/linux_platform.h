#pragma once

#include <memory>

#include "shell/platform.h"

namespace pellucora::platform::linux_gtk {

// GTK 3 + WebKitGTK 4.1 realisation of the shell's platform interface.
std::unique_ptr<shell::Platform> make_platform();

}  // namespace pellucora::platform::linux_gtk
