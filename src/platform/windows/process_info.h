#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "base/result.h"

namespace pellucora::platform::windows {

// The process's command line split as the C runtime splits it, program path first (as the
// system gives it, not resolved), in UTF-8 with unpaired surrogates replaced by U+FFFD.
std::vector<std::string> read_launch_arguments();

// The full path of the running program file.
Result<std::filesystem::path> read_executable_path();

}  // namespace pellucora::platform::windows
