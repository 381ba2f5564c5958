#pragma once

#include <memory>

#include "shell/platform.h"

namespace pellucora::app {

// Starts the program on `platform` and, in normal operation, never returns:
// the event loop ends the process. Returns a failure status when start-up fails.
int run(std::unique_ptr<shell::Platform> platform);

// `run` on the platform of the operating system the program is built for (native_run.cpp,
// compiled into the program only).
int run();

}  // namespace pellucora::app
