#include "platform/windows/windows_error.h"

#include <windows.h>

#include "platform/windows/wide_text.h"

namespace pellucora::platform::windows {

std::string windows_error_message(unsigned long code) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text = length == 0 ? std::wstring() : std::wstring(buffer, length);
  if (buffer != nullptr) LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) {
    text.pop_back();
  }
  std::string message = text.empty() ? "Unknown error" : to_utf8(text);
  return message + " (os error " + std::to_string(code) + ")";
}

std::string last_windows_error_message() { return windows_error_message(GetLastError()); }

}  // namespace pellucora::platform::windows
