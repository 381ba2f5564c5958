#include "platform/windows/system_theme.h"

#include <dwmapi.h>

#include <cwchar>

namespace pellucora::platform::windows {
namespace {

constexpr const wchar_t* kPersonalizeKey =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr const wchar_t* kLightThemeValue = L"AppsUseLightTheme";
// DWMWA_USE_IMMERSIVE_DARK_MODE, which this toolchain's headers do not name yet.
constexpr DWORD kDarkFrameAttribute = 20;

}  // namespace

bool apps_use_dark_theme() {
  DWORD light = 1;
  DWORD size = sizeof light;
  LSTATUS status = RegGetValueW(HKEY_CURRENT_USER, kPersonalizeKey, kLightThemeValue,
                                RRF_RT_REG_DWORD, nullptr, &light, &size);
  return status == ERROR_SUCCESS && light == 0;
}

void apply_frame_theme(HWND window) {
  BOOL dark = apps_use_dark_theme() ? TRUE : FALSE;
  // Systems before the dark frame ignore the attribute; the frame then stays light.
  DwmSetWindowAttribute(window, kDarkFrameAttribute, &dark, sizeof dark);
}

bool announces_theme_change(LPARAM setting) {
  const auto* name = reinterpret_cast<const wchar_t*>(setting);
  return name != nullptr && std::wcscmp(name, L"ImmersiveColorSet") == 0;
}

}  // namespace pellucora::platform::windows
