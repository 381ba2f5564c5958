#include "platform/windows/missing_runtime_dialog.h"

#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include "platform/windows/wide_text.h"

namespace pellucora::platform::windows {
namespace {

HRESULT CALLBACK on_dialog_notice(HWND, UINT notice, WPARAM, LPARAM lparam, LONG_PTR) {
  if (notice == TDN_HYPERLINK_CLICKED) {
    // The dialog stays open; the link's address goes to the default handler.
    ShellExecuteW(nullptr, nullptr, reinterpret_cast<const wchar_t*>(lparam), nullptr, nullptr,
                  SW_SHOWNORMAL);
  }
  return S_OK;
}

}  // namespace

std::wstring missing_runtime_text() {
  const std::wstring page = to_wide(webview2_download_page);
  return L"Could not find the WebView2 Runtime.\n\n"
         L"Make sure it is installed or download it from <A href=\"" + page + L"\">" + page +
         L"</A>\n\n"
         L"The runtime may be installed under another user account, but it is not installed for "
         L"the current user.\n";
}

void show_missing_runtime_dialog() {
  const std::wstring content = missing_runtime_text();
  TASKDIALOGCONFIG config{};
  config.cbSize = sizeof config;
  config.hwndParent = nullptr;
  config.dwFlags = TDF_ENABLE_HYPERLINKS | TDF_ALLOW_DIALOG_CANCELLATION;
  config.dwCommonButtons = TDCBF_OK_BUTTON;
  config.pszWindowTitle = L"Error";
  config.pszMainIcon = TD_ERROR_ICON;
  config.pszContent = content.c_str();
  config.pfCallback = on_dialog_notice;
  TaskDialogIndirect(&config, nullptr, nullptr, nullptr);
}

}  // namespace pellucora::platform::windows
