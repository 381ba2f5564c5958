#pragma once

#include <filesystem>

#include "base/result.h"

namespace pellucora::platform::linux_os {

// $XDG_RUNTIME_DIR when set to an absolute path, else a private per-user
// folder under the temporary directory, created 0700 and checked to belong to
// this user and to be reachable by nobody else.
Result<std::filesystem::path> runtime_dir();

}  // namespace pellucora::platform::linux_os
