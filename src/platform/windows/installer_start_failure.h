#pragma once

#include <functional>
#include <string>

namespace pellucora::platform::windows {

// The failure message for a ShellExecuteW result of 32 or less. `system_message` gives the
// system's text for the error numbers that are also system errors (2, 3, 5, 8 and 11).
std::string installer_start_failure(long code,
                                    const std::function<std::string(long)>& system_message);

}  // namespace pellucora::platform::windows
