#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "base/result.h"

namespace pellucora::platform::linux_os {

// This process's arguments from /proc/self/cmdline, program path first, as
// UTF-8 (invalid sequences replaced with U+FFFD).
std::vector<std::string> read_launch_arguments();
Result<std::filesystem::path> read_executable_path();

}  // namespace pellucora::platform::linux_os
