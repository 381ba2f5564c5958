#include "platform/windows/webview2/runtime_locator.h"

#include <windows.h>

#include <string>
#include <system_error>
#include <utility>

#include "platform/windows/webview2/runtime_version.h"
#include "platform/windows/wide_text.h"

namespace pellucora::platform::windows::webview2 {
namespace {

namespace fs = std::filesystem;

constexpr const wchar_t* kClientStateKey =
    L"Software\\Microsoft\\EdgeUpdate\\ClientState\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
constexpr const wchar_t* kRuntimeFolderValue = L"EBWebView";

// The REG_SZ value naming the runtime folder in `hive`, if there is one.
std::optional<std::wstring> recorded_runtime_folder(HKEY hive) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(hive, kClientStateKey, 0, KEY_QUERY_VALUE | KEY_WOW64_32KEY, &key) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  std::optional<std::wstring> folder;
  DWORD size = 0;
  if (RegGetValueW(key, nullptr, kRuntimeFolderValue, RRF_RT_REG_SZ, nullptr, nullptr, &size) ==
          ERROR_SUCCESS &&
      size >= sizeof(wchar_t)) {
    std::wstring text(size / sizeof(wchar_t), L'\0');
    if (RegGetValueW(key, nullptr, kRuntimeFolderValue, RRF_RT_REG_SZ, nullptr, text.data(),
                     &size) == ERROR_SUCCESS) {
      // RegGetValueW counts the terminating null it wrote.
      text.resize(size / sizeof(wchar_t));
      while (!text.empty() && text.back() == L'\0') text.pop_back();
      folder = std::move(text);
    }
  }
  RegCloseKey(key);
  return folder;
}

bool is_usable_runtime(const fs::path& folder) {
  const std::optional<RuntimeVersion> version =
      parse_runtime_version(to_utf8(folder.filename().native()));
  if (!version || *version < kMinimumRuntimeVersion) return false;
  std::error_code error;
  return fs::is_regular_file(engine_library_in(folder), error);
}

}  // namespace

fs::path engine_library_in(const fs::path& runtime_folder) {
  return runtime_folder / L"EBWebView" / L"x64" / L"EmbeddedBrowserWebView.dll";
}

std::optional<fs::path> find_installed_runtime() {
  for (const HKEY hive : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    const std::optional<std::wstring> recorded = recorded_runtime_folder(hive);
    if (!recorded || recorded->empty()) continue;
    fs::path folder(*recorded);
    // "...\Application\120.0.2210.91\" names the same folder as its form without the separator.
    if (!folder.has_filename()) folder = folder.parent_path();
    if (is_usable_runtime(folder)) return folder;
  }
  return std::nullopt;
}

}  // namespace pellucora::platform::windows::webview2
