#pragma once

#include <string>

// The system's text for a Windows error number, as "<text> (os error <n>)".
namespace pellucora::platform::windows {

std::string windows_error_message(unsigned long code);
// The text alone, from the system's message table or from that of `module` (a loaded DLL's
// handle); empty when the table has none.
std::string message_table_text(unsigned long code, void* module = nullptr);
// The same for GetLastError().
std::string last_windows_error_message();
// The system's text for a COM result, as "<text> (HRESULT 0x........)".
std::string hresult_message(long result);

}  // namespace pellucora::platform::windows
