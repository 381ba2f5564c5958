#include "platform/windows/shell_execute.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdint>

#include "platform/windows/installer_start_failure.h"
#include "platform/windows/wide_text.h"
#include "platform/windows/windows_error.h"

namespace pellucora::platform::windows {

Result<void> open_with_default_handler(const std::string& uri) {
  const std::wstring file = to_wide(uri);
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = 0;
  info.hwnd = nullptr;
  info.lpVerb = nullptr;
  info.lpFile = file.c_str();
  info.lpParameters = nullptr;
  info.lpDirectory = nullptr;
  info.nShow = SW_SHOWNORMAL;
  if (!ShellExecuteExW(&info)) return fail(windows_error_message(GetLastError()));
  return {};
}

Result<void> start_installer(const std::string& program, const std::string& parameters) {
  const std::wstring wide_program = to_wide(program);
  const std::wstring wide_parameters = to_wide(parameters);
  HINSTANCE started = ShellExecuteW(nullptr, L"open", wide_program.c_str(), wide_parameters.c_str(),
                                    nullptr, SW_SHOW);
  // The result is a HINSTANCE only for compatibility; it holds a number, > 32 on success.
  const auto code = reinterpret_cast<std::intptr_t>(started);
  if (code > 32) return {};
  return fail(installer_start_failure(static_cast<long>(code), [](long error) {
    return windows_error_message(static_cast<unsigned long>(error));
  }));
}

}  // namespace pellucora::platform::windows
