// Stands in for Microsoft's WebView2Loader.dll beside the program: notes how the program called
// it, then starts the runtime double named by PELLUCORA_WEBVIEW2_RUNTIME_DOUBLE_DLL the way the
// program's own loader starts an installed runtime. Without that variable, or when the double
// does not load, it answers as Microsoft's loader does when no runtime is installed.

#include <windows.h>

#include <nlohmann/json.hpp>
#include <string>

#include "event_log.h"
#include "platform/windows/webview2/interfaces.h"
#include "platform/windows/wide_text.h"

namespace {

namespace webview2 = pellucora::platform::windows::webview2;
namespace test_double = webview2::test_double;

// The arguments the program put in the options; empty when it passed none.
std::wstring additional_browser_arguments(webview2::ICoreWebView2EnvironmentOptions* options) {
  if (options == nullptr) return {};
  LPWSTR text = nullptr;
  if (FAILED(options->get_AdditionalBrowserArguments(&text)) || text == nullptr) return {};
  std::wstring arguments = text;
  CoTaskMemFree(text);
  return arguments;
}

}  // namespace

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE CreateCoreWebView2EnvironmentWithOptions(
    LPCWSTR browser_executable_folder, LPCWSTR user_data_folder,
    webview2::ICoreWebView2EnvironmentOptions* options,
    webview2::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  const std::wstring arguments = additional_browser_arguments(options);
  test_double::log_event({
      {"event", "loader"},
      {"browser_executable_folder", test_double::text_or_null(browser_executable_folder)},
      {"user_data_folder", test_double::text_or_null(user_data_folder)},
      {"additional_browser_arguments", pellucora::platform::windows::to_utf8(arguments)},
  });

  const std::wstring runtime =
      test_double::environment_variable(L"PELLUCORA_WEBVIEW2_RUNTIME_DOUBLE_DLL");
  const HMODULE module = runtime.empty() ? nullptr : LoadLibraryW(runtime.c_str());
  if (module == nullptr) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  const auto create =
      reinterpret_cast<webview2::CreateEnvironmentInternal>(reinterpret_cast<void (*)()>(
          GetProcAddress(module, "CreateWebViewEnvironmentWithOptionsInternal")));
  if (create == nullptr) return HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
  return create(true, 0, user_data_folder, options, handler);
}
