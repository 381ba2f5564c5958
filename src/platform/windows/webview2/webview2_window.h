#pragma once

#include <windows.h>
#include <wrl/client.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/windows/webview2/interfaces.h"
#include "shell/assets.h"
#include "shell/platform.h"

namespace pellucora::platform::windows::webview2 {

// What every browser view of the program shares.
struct ViewEnvironment {
  Microsoft::WRL::ComPtr<ICoreWebView2Environment> engine;
  // Served on the local content origin; outlives every view.
  const shell::AssetStore* assets = nullptr;
  // http://<host>/ of the local content origin.
  std::wstring local_content_prefix;
  HICON icon = nullptr;
};

// A top-level Win32 window whose client area is one WebView2 view.
class WebView2Window final : public shell::PlatformWindow,
                             public std::enable_shared_from_this<WebView2Window> {
 public:
  // Makes the window and starts its view. A window for a page's request stays hidden until the
  // engine hands it the page's target; any other shows at once.
  static Result<std::shared_ptr<WebView2Window>> open(const ViewEnvironment& environment,
                                                      const shell::WindowOptions& options,
                                                      shell::WindowEvents events,
                                                      bool for_page_request);
  WebView2Window(const ViewEnvironment& environment, const shell::WindowOptions& options,
                 shell::WindowEvents events, bool for_page_request);
  ~WebView2Window() override;
  WebView2Window(const WebView2Window&) = delete;
  WebView2Window& operator=(const WebView2Window&) = delete;

  // `on_ready` runs once the view is ready for the page (with the view) or could not be made
  // (with null and the failure); at once when that is already known.
  using ViewReady = std::function<void(Result<ICoreWebView2*> view)>;
  void when_ready(ViewReady on_ready);

  void show() override;
  void focus() override;
  Result<void> evaluate_script(const std::string& script) override;
  std::string current_url() const override;
  void close() override;
  shell::WindowDescription describe() const override;
  void toggle_maximize() override;
  void toggle_devtools() override;
  std::optional<shell::Monitor> current_monitor() const override;

 private:
  static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam,
                                           LPARAM lparam);
  LRESULT handle(UINT message, WPARAM wparam, LPARAM lparam);
  Result<void> create_frame();
  void start_view();
  void on_controller(HRESULT result, ICoreWebView2Controller* controller);
  Result<void> prepare_view();
  void add_page_scripts();
  void finish_start(Result<void> outcome);
  void fit_view_to_client_area();
  void on_destroyed();

  HRESULT on_navigation_starting(ICoreWebView2NavigationStartingEventArgs* args);
  HRESULT on_navigation_completed();
  HRESULT on_new_window_requested(ICoreWebView2NewWindowRequestedEventArgs* args);
  HRESULT on_web_message(ICoreWebView2WebMessageReceivedEventArgs* args);
  HRESULT on_web_resource_requested(ICoreWebView2WebResourceRequestedEventArgs* args);
  void run_script(const std::string& script);

  ViewEnvironment environment_;
  shell::WindowOptions options_;
  shell::WindowEvents events_;
  bool for_page_request_;
  HWND window_ = nullptr;
  Microsoft::WRL::ComPtr<ICoreWebView2Controller> controller_;
  Microsoft::WRL::ComPtr<ICoreWebView2> view_;
  // The view's state: starting until the page scripts are in place, then ready or failed.
  enum class State { starting, ready, failed } state_ = State::starting;
  std::string failure_;
  std::vector<ViewReady> waiting_for_view_;
  std::size_t scripts_being_added_ = 0;
  // Scripts asked for before the first document: run when it has loaded.
  bool first_document_loaded_ = false;
  std::vector<std::string> pending_scripts_;
};

}  // namespace pellucora::platform::windows::webview2
