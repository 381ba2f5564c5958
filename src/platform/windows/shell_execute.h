#pragma once

#include <string>

#include "base/result.h"

// Handing URLs and installers to the Windows shell.
namespace pellucora::platform::windows {

// Gives `uri` to the handler registered for its scheme, exactly as written (ShellExecuteExW
// with no verb, so the handler's default verb applies). Returns once the shell has accepted
// it; the handler may start later. The caller reports a failure.
Result<void> open_with_default_handler(const std::string& uri);

// Starts the verified update installer `program` with the command line `parameters`
// (ShellExecuteW "open", shown normally).
Result<void> start_installer(const std::string& program, const std::string& parameters);

}  // namespace pellucora::platform::windows
