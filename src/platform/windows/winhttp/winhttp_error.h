#pragma once

#include <string>

// The text for a WinHTTP error number, as "<text> (os error <n>)": WinHTTP keeps its texts in
// winhttp.dll's message table rather than the system's. Where the DLL has none (Wine's), the
// errors a GET request meets get a short text of our own; any other number the system's text.
namespace pellucora::platform::windows {

std::string winhttp_error_message(unsigned long code);
// The same for GetLastError().
std::string last_winhttp_error_message();

}  // namespace pellucora::platform::windows
