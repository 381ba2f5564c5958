#pragma once

#include <wrl/client.h>

#include <string>

#include "platform/windows/webview2/interfaces.h"

// The options the engine is created with, as the COM object its creation call takes.
namespace pellucora::platform::windows::webview2 {

// Options carrying `additional_browser_arguments`, no language (the system's), single sign-on
// with the system's account off and kMinimumRuntimeVersion as the target compatible version:
// the runtime refuses options without one. Getters hand out CoTaskMemAlloc'd copies.
Microsoft::WRL::ComPtr<ICoreWebView2EnvironmentOptions> make_environment_options(
    std::wstring additional_browser_arguments);

}  // namespace pellucora::platform::windows::webview2
