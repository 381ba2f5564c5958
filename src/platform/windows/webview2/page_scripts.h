#pragma once

#include <string>
#include <vector>

namespace pellucora::platform::windows::webview2 {

// The scripts a view runs in each new document, in order: the bridge's entry over web messages,
// then the window's own scripts. The engine runs document scripts in every frame; each of these
// runs in the top-level document only.
std::vector<std::wstring> page_scripts(const std::vector<std::string>& window_scripts);

}  // namespace pellucora::platform::windows::webview2
