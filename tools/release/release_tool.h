#pragma once

#include <span>
#include <string>

#include "console.h"

namespace pellucora::release {

// Runs one command line (the arguments after the program name). Returns the exit status: 0 on
// success, 1 after writing one error line (and, for a usage error, the usage) to console.err.
int run_release_tool(std::span<const std::string> arguments, Console& console);

}  // namespace pellucora::release
