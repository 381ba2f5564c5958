#include "event_log.h"

#include <filesystem>
#include <fstream>

#include "platform/windows/wide_text.h"

namespace pellucora::platform::windows::webview2::test_double {

void log_event(const nlohmann::json& event) {
  static const std::wstring path = environment_variable(L"PELLUCORA_WEBVIEW2_DOUBLE_LOG");
  if (path.empty()) return;
  // Open, write, close: every line is on disk before the program goes on, for tests reading
  // while it runs. Texts are the program's and may be broken UTF-16; they are written replaced.
  std::ofstream log(std::filesystem::path(path), std::ios::binary | std::ios::app);
  log << event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
}

nlohmann::json text_or_null(LPCWSTR text) {
  if (text == nullptr) return nullptr;
  return to_utf8(text);
}

std::wstring environment_variable(const wchar_t* name) {
  const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
  if (size == 0) return {};
  std::wstring value(size, L'\0');
  value.resize(GetEnvironmentVariableW(name, value.data(), size));
  return value;
}

}  // namespace pellucora::platform::windows::webview2::test_double
