#pragma once

#include <wrl/client.h>

#include <expected>
#include <filesystem>

#include "platform/windows/webview2/engine_loader.h"
#include "platform/windows/webview2/interfaces.h"

namespace pellucora::platform::windows::webview2 {

// The engine switches every view of the program runs with: three features off (SmartScreen
// among them) and media allowed to play, with sound, without a user gesture.
inline constexpr const char* additional_browser_arguments =
    "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection "
    "--autoplay-policy=no-user-gesture-required";

// The browser engine's environment, shared by every view and made on first use.
class Engine {
 public:
  // The engine keeps the user's browsing data in `user_data_folder`.
  explicit Engine(std::filesystem::path user_data_folder);

  // The environment, made on the first call: the message loop runs until the engine answers.
  // Fails with EngineFailure::runtime_missing when no runtime is installed.
  std::expected<Microsoft::WRL::ComPtr<ICoreWebView2Environment>, EngineFailure> environment();

 private:
  std::filesystem::path user_data_folder_;
  Microsoft::WRL::ComPtr<ICoreWebView2Environment> environment_;
};

}  // namespace pellucora::platform::windows::webview2
