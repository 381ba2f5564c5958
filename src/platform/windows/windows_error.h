#pragma once

#include <string>

// The system's text for a Windows error number, as "<text> (os error <n>)".
namespace pellucora::platform::windows {

std::string windows_error_message(unsigned long code);
// The same for GetLastError().
std::string last_windows_error_message();

}  // namespace pellucora::platform::windows
