#include "platform/windows/webview2/page_scripts.h"

#include "platform/windows/wide_text.h"
#include "resources/webview2_bridge_post_js.h"

namespace pellucora::platform::windows::webview2 {
namespace {

// window.top cannot be redefined by a page, so a frame cannot pass for the top-level document.
std::wstring top_level_only(std::string_view script) {
  return L"if (window === window.top) (function () {\n" + to_wide(script) + L"\n})();";
}

}  // namespace

std::vector<std::wstring> page_scripts(const std::vector<std::string>& window_scripts) {
  std::vector<std::wstring> scripts;
  scripts.reserve(window_scripts.size() + 1);
  scripts.push_back(top_level_only(resources::webview2_bridge_post_js));
  for (const std::string& script : window_scripts) scripts.push_back(top_level_only(script));
  return scripts;
}

}  // namespace pellucora::platform::windows::webview2
