#pragma once

#include <windows.h>

namespace pellucora::platform::windows {

// Whether the user chose the dark app theme: "AppsUseLightTheme" under the current user's
// Personalize key is 0. Light when the value is missing.
bool apps_use_dark_theme();

// Draws the window's frame dark or light after the user's app theme.
void apply_frame_theme(HWND window);

// Whether a WM_SETTINGCHANGE message announces a change of the app theme.
bool announces_theme_change(LPARAM setting);

}  // namespace pellucora::platform::windows
