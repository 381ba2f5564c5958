#pragma once

#include <windows.h>

#include <nlohmann/json.hpp>
#include <string>

// What the double saw the program do and what it raised, for the tests to read back: one JSON
// object per line appended to the file named by PELLUCORA_WEBVIEW2_DOUBLE_LOG (a Windows path);
// nothing when the variable is unset.
namespace pellucora::platform::windows::webview2::test_double {

void log_event(const nlohmann::json& event);

// A text the program passed or a getter gave, as UTF-8; JSON null for a null pointer.
nlohmann::json text_or_null(LPCWSTR text);

// The value of a Windows environment variable; empty when unset.
std::wstring environment_variable(const wchar_t* name);

}  // namespace pellucora::platform::windows::webview2::test_double
