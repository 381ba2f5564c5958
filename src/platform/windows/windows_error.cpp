#include "platform/windows/windows_error.h"

#include <windows.h>

#include <cstdio>

#include "platform/windows/wide_text.h"

namespace pellucora::platform::windows {

std::string message_table_text(unsigned long code, void* module) {
  const DWORD source = module == nullptr ? FORMAT_MESSAGE_FROM_SYSTEM : FORMAT_MESSAGE_FROM_HMODULE;
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | source | FORMAT_MESSAGE_IGNORE_INSERTS, module, code, 0,
      reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text = length == 0 ? std::wstring() : std::wstring(buffer, length);
  if (buffer != nullptr) LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) {
    text.pop_back();
  }
  return to_utf8(text);
}

std::string windows_error_message(unsigned long code) {
  std::string message = message_table_text(code);
  if (message.empty()) message = "Unknown error";
  return message + " (os error " + std::to_string(code) + ")";
}

std::string last_windows_error_message() { return windows_error_message(GetLastError()); }

std::string hresult_message(long result) {
  std::string text = message_table_text(static_cast<unsigned long>(result));
  if (text.empty()) text = "Unknown error";
  char code[16];
  std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
  return text + " (HRESULT " + code + ")";
}

}  // namespace pellucora::platform::windows
