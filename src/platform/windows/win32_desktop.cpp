#include "platform/windows/win32_desktop.h"

#include <windows.h>
#include <shellscalingapi.h>

#include <deque>
#include <mutex>

#include "platform/windows/message_box.h"
#include "platform/windows/missing_runtime_dialog.h"
#include "platform/windows/shell_execute.h"
#include "platform/windows/wide_text.h"

namespace pellucora::platform::windows {
namespace {

constexpr UINT kRunPostedTasks = WM_APP + 1;
constexpr const wchar_t* kTaskWindowClass = L"PellucoraMainThreadTasks";

class Win32Desktop final : public shell::Desktop {
 public:
  Win32Desktop() {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = task_window_procedure;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = kTaskWindowClass;
    RegisterClassExW(&window_class);
    // A message-only window: it never shows and only wakes the loop for posted tasks.
    task_window_ = CreateWindowExW(0, kTaskWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                   GetModuleHandleW(nullptr), this);
  }

  ~Win32Desktop() override {
    if (task_window_ != nullptr) DestroyWindow(task_window_);
  }

  Win32Desktop(const Win32Desktop&) = delete;
  Win32Desktop& operator=(const Win32Desktop&) = delete;

  Result<std::shared_ptr<shell::PlatformWindow>> create_window(const shell::WindowOptions&,
                                                               shell::WindowEvents,
                                                               shell::PlatformWindow*) override {
    // The browser engine is not available in this build: no runtime can be found.
    show_missing_runtime_dialog();
    return fail(missing_runtime_failure);
  }

  void run(std::function<void()> on_ready) override {
    post_to_main(std::move(on_ready));
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }

  void quit() override {
    post_to_main([] { PostQuitMessage(0); });
  }

  void post_to_main(std::function<void()> task) override {
    {
      std::lock_guard lock(mutex_);
      tasks_.push_back(std::move(task));
    }
    PostMessageW(task_window_, kRunPostedTasks, 0, 0);
  }

  void show_message_dialog(const shell::MessageDialog& dialog,
                           std::function<void(std::string answer)> on_answer) override {
    // The box runs its own loop; the caller's turn of the loop goes on first.
    post_to_main([dialog, on_answer = std::move(on_answer)] {
      std::string answer = show_message_box(dialog);
      if (on_answer) on_answer(std::move(answer));
    });
  }

  std::vector<shell::Monitor> monitors() const override {
    std::vector<shell::Monitor> found;
    EnumDisplayMonitors(nullptr, nullptr, add_monitor, reinterpret_cast<LPARAM>(&found));
    return found;
  }

  std::optional<shell::Monitor> primary_monitor() const override {
    HMONITOR primary = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    if (primary == nullptr) return std::nullopt;
    return describe_monitor(primary);
  }

  shell::Point cursor_position() const override {
    POINT point{};
    GetCursorPos(&point);
    return {static_cast<double>(point.x), static_cast<double>(point.y)};
  }

  Result<void> open_with_default_handler(const std::string& uri) override {
    return windows::open_with_default_handler(uri);
  }

  Result<void> start_installer(const std::filesystem::path&, const std::string& program,
                               const std::string& parameters) override {
    return windows::start_installer(program, parameters);
  }

 private:
  static LRESULT CALLBACK task_window_procedure(HWND window, UINT message, WPARAM wparam,
                                                LPARAM lparam) {
    if (message == WM_NCCREATE) {
      auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    } else if (message == kRunPostedTasks) {
      auto* desktop = reinterpret_cast<Win32Desktop*>(GetWindowLongPtrW(window, GWLP_USERDATA));
      if (desktop != nullptr) desktop->run_posted_tasks();
      return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
  }

  // One task per wake-up: a task that opens a modal loop (a message box) lets the others run
  // from inside it.
  void run_posted_tasks() {
    std::function<void()> task;
    {
      std::lock_guard lock(mutex_);
      if (tasks_.empty()) return;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
  }

  static shell::Monitor describe_monitor(HMONITOR handle) {
    MONITORINFOEXW info{};
    info.cbSize = sizeof info;
    GetMonitorInfoW(handle, &info);
    UINT dpi_x = USER_DEFAULT_SCREEN_DPI;
    UINT dpi_y = USER_DEFAULT_SCREEN_DPI;
    if (FAILED(GetDpiForMonitor(handle, MDT_EFFECTIVE_DPI, &dpi_x, &dpi_y))) {
      dpi_x = USER_DEFAULT_SCREEN_DPI;
    }
    shell::Monitor monitor;
    monitor.name = to_utf8(info.szDevice);
    monitor.size = {info.rcMonitor.right - info.rcMonitor.left,
                    info.rcMonitor.bottom - info.rcMonitor.top};
    monitor.position = {static_cast<double>(info.rcMonitor.left),
                        static_cast<double>(info.rcMonitor.top)};
    monitor.scale_factor = static_cast<double>(dpi_x) / USER_DEFAULT_SCREEN_DPI;
    return monitor;
  }

  static BOOL CALLBACK add_monitor(HMONITOR handle, HDC, LPRECT, LPARAM found) {
    reinterpret_cast<std::vector<shell::Monitor>*>(found)->push_back(describe_monitor(handle));
    return TRUE;
  }

  HWND task_window_ = nullptr;
  std::mutex mutex_;
  std::deque<std::function<void()>> tasks_;
};

}  // namespace

std::unique_ptr<shell::Desktop> make_win32_desktop() {
  return std::make_unique<Win32Desktop>();
}

}  // namespace pellucora::platform::windows
