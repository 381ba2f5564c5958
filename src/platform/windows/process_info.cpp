#include "platform/windows/process_info.h"

#include <windows.h>
#include <shellapi.h>

#include "platform/windows/wide_text.h"
#include "platform/windows/windows_error.h"

namespace pellucora::platform::windows {

std::vector<std::string> read_launch_arguments() {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (arguments == nullptr) return {};
  std::vector<std::string> texts;
  texts.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) texts.push_back(to_utf8(arguments[i]));
  LocalFree(arguments);
  return texts;
}

Result<std::filesystem::path> read_executable_path() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return fail(last_windows_error_message());
    if (length < buffer.size()) {
      buffer.resize(length);
      return std::filesystem::path(buffer);
    }
    buffer.resize(buffer.size() * 2);  // cut short: try again with more room
  }
}

}  // namespace pellucora::platform::windows
