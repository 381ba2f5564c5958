#pragma once

#include <filesystem>
#include <optional>

// Where the installed Evergreen WebView2 runtime is.
namespace pellucora::platform::windows::webview2 {

// The engine library inside a runtime folder (an installed version's folder or a fixed runtime):
// <folder>\EBWebView\x64\EmbeddedBrowserWebView.dll.
std::filesystem::path engine_library_in(const std::filesystem::path& runtime_folder);

// The runtime's installer records its current version folder as the REG_SZ value `EBWebView`
// under Software\Microsoft\EdgeUpdate\ClientState\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}, in the
// 32-bit registry view: per-user installs under HKCU, per-machine ones under HKLM. HKCU is asked
// first. A folder counts when its last component is a version of at least
// kMinimumRuntimeVersion and its engine library exists; otherwise the next hive is asked.
std::optional<std::filesystem::path> find_installed_runtime();

}  // namespace pellucora::platform::windows::webview2
