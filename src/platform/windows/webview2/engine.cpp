#include "platform/windows/webview2/engine.h"

#include <memory>
#include <utility>

#include "platform/windows/message_loop.h"
#include "platform/windows/missing_runtime_dialog.h"
#include "platform/windows/webview2/engine_loader.h"
#include "platform/windows/windows_error.h"

namespace pellucora::platform::windows::webview2 {
namespace {

using Microsoft::WRL::ComPtr;

// What Microsoft's loader answers when it finds no runtime.
bool means_no_runtime(HRESULT result) {
  return result == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
}

Result<ComPtr<ICoreWebView2Environment>> missing_runtime() {
  show_missing_runtime_dialog();
  return fail(missing_runtime_failure);
}

}  // namespace

Engine::Engine(std::filesystem::path user_data_folder)
    : user_data_folder_(std::move(user_data_folder)) {}

Result<ComPtr<ICoreWebView2Environment>> Engine::environment() {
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
  if (!started) {
    if (started.error().kind == EngineFailure::runtime_missing) return missing_runtime();
    return fail(started.error().message);
  }
  if (auto waited = run_messages_until([&] { return outcome->done; }); !waited) {
    return std::unexpected(waited.error());
  }
  if (means_no_runtime(outcome->result)) return missing_runtime();
  if (FAILED(outcome->result) || !outcome->environment) {
    return fail("Could not start the webview runtime: " + hresult_message(outcome->result));
  }
  environment_ = outcome->environment;
  return environment_;
}

}  // namespace pellucora::platform::windows::webview2
