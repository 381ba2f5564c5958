#include "platform/windows/webview2/engine.h"

#include <memory>
#include <string>
#include <utility>

#include "platform/windows/message_loop.h"
#include "platform/windows/windows_error.h"

namespace pellucora::platform::windows::webview2 {
namespace {

using Microsoft::WRL::ComPtr;

// What Microsoft's loader answers when it finds no runtime.
bool means_no_runtime(HRESULT result) {
  return result == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
}

std::unexpected<EngineFailure> failure(EngineFailure::Kind kind, std::string message) {
  return std::unexpected(EngineFailure{kind, std::move(message)});
}

}  // namespace

Engine::Engine(std::filesystem::path user_data_folder)
    : user_data_folder_(std::move(user_data_folder)) {}

std::expected<ComPtr<ICoreWebView2Environment>, EngineFailure> Engine::environment() {
  if (environment_) return environment_;

  struct Outcome {
    bool done = false;
    HRESULT result = E_FAIL;
    ComPtr<ICoreWebView2Environment> environment;
  };
  auto outcome = std::make_shared<Outcome>();
  auto started = start_engine(
      {user_data_folder_, additional_browser_arguments},
      [outcome](HRESULT result, ComPtr<ICoreWebView2Environment> environment) {
        *outcome = {true, result, std::move(environment)};
      });
  if (!started) return std::unexpected(started.error());
  if (auto waited = run_messages_until([&] { return outcome->done; }); !waited) {
    return failure(EngineFailure::other, waited.error().message);
  }
  if (means_no_runtime(outcome->result)) {
    return failure(EngineFailure::runtime_missing, "The WebView2 runtime is not installed");
  }
  if (FAILED(outcome->result) || !outcome->environment) {
    return failure(EngineFailure::other,
                   "Could not start the webview runtime: " + hresult_message(outcome->result));
  }
  environment_ = outcome->environment;
  return environment_;
}

}  // namespace pellucora::platform::windows::webview2
