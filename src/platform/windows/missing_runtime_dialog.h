#pragma once

#include <string>

namespace pellucora::platform::windows {

// The address the dialog offers for downloading the browser engine's runtime.
inline constexpr const char* webview2_download_page =
    "https://developer.microsoft.com/en-us/microsoft-edge/webview2/";

// The dialog's text: three paragraphs, the second with the download page as a link.
std::wstring missing_runtime_text();

// Tells the user that no browser engine runtime is installed, with a link to the download page,
// and returns once the dialog is closed. A click on the link opens it with the default handler.
void show_missing_runtime_dialog();

// The failure that ends creating a browser view afterwards.
inline constexpr const char* missing_runtime_failure =
    "Could not find the webview runtime, make sure it is installed";

}  // namespace pellucora::platform::windows
