#include "platform/windows/single_instance.h"

#include <windows.h>

#include <climits>
#include <thread>

#include "platform/windows/wide_text.h"

namespace pellucora::platform::windows {
namespace {

constexpr DWORD kHandoffWindowExStyle =
    WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT;
constexpr int kLooksForTheWindow = 40;
constexpr auto kBetweenLooks = std::chrono::milliseconds(25);
constexpr UINT kSendTimeoutMs = 10'000;

struct Names {
  std::wstring mutex;
  std::wstring window_class;
  std::wstring window_title;
};

Names names_for(const std::string& app_id) {
  std::wstring id = to_wide(app_id);
  return {id + L"-sim", id + L"-sic", id + L"-siw"};
}

// Owned by the handoff window: attached at WM_CREATE, freed at WM_DESTROY.
struct HandoffRecord {
  std::function<void(const shell::HandoffMessage&)> receiver;
};

LRESULT CALLBACK handoff_window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CREATE: {
      auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
      return 0;
    }
    case WM_DESTROY:
      delete reinterpret_cast<HandoffRecord*>(GetWindowLongPtrW(window, GWLP_USERDATA));
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      return 0;
    case WM_COPYDATA: {
      auto* record = reinterpret_cast<HandoffRecord*>(GetWindowLongPtrW(window, GWLP_USERDATA));
      const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
      if (record != nullptr && data != nullptr) {
        shell::HandoffMessage handoff;
        handoff.tag = data->dwData;
        if (data->lpData != nullptr) {
          handoff.payload.assign(static_cast<const char*>(data->lpData), data->cbData);
        }
        record->receiver(handoff);
      }
      return TRUE;
    }
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

class WindowsInstanceClaim final : public shell::InstanceClaim {
 public:
  WindowsInstanceClaim(HANDLE mutex, HWND window) : mutex_(mutex), window_(window) {}
  ~WindowsInstanceClaim() override {
    if (window_ != nullptr) DestroyWindow(window_);
    if (mutex_ != nullptr) {
      ReleaseMutex(mutex_);
      CloseHandle(mutex_);
    }
  }
  WindowsInstanceClaim(const WindowsInstanceClaim&) = delete;
  WindowsInstanceClaim& operator=(const WindowsInstanceClaim&) = delete;

 private:
  HANDLE mutex_;
  HWND window_;
};

}  // namespace

std::unique_ptr<shell::InstanceClaim> claim_single_instance(
    const std::string& app_id, std::function<void(const shell::HandoffMessage&)> receiver) {
  const Names names = names_for(app_id);
  HANDLE mutex = CreateMutexW(nullptr, TRUE, names.mutex.c_str());
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    // The handle stays open until the later launch ends, as the name's marker.
    return nullptr;
  }
  // A mutex that could not be made at all still lets this launch run as the first copy.
  HINSTANCE module = GetModuleHandleW(nullptr);
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = handoff_window_procedure;
  window_class.hInstance = module;
  window_class.lpszClassName = names.window_class.c_str();
  RegisterClassExW(&window_class);
  auto* record = new HandoffRecord{std::move(receiver)};
  HWND window = CreateWindowExW(kHandoffWindowExStyle, names.window_class.c_str(),
                                names.window_title.c_str(), 0, 0, 0, 0, 0, nullptr, nullptr,
                                module, record);
  if (window == nullptr) {
    delete record;
  } else {
    // Top-level, zero-sized, never focused and without a taskbar button: FindWindowW sees it.
    SetWindowLongPtrW(window, GWL_STYLE, static_cast<LONG_PTR>(WS_POPUP | WS_VISIBLE));
  }
  return std::make_unique<WindowsInstanceClaim>(mutex, window);
}

void send_to_running_instance(const std::string& app_id, const shell::HandoffMessage& message) {
  const Names names = names_for(app_id);
  HWND window = nullptr;
  for (int look = 0; look < kLooksForTheWindow; ++look) {
    window = FindWindowW(names.window_class.c_str(), names.window_title.c_str());
    if (window != nullptr) break;
    std::this_thread::sleep_for(kBetweenLooks);
  }
  if (window == nullptr) return;
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process != 0) AllowSetForegroundWindow(process);
  if (message.payload.size() > UINT_MAX) return;
  COPYDATASTRUCT data{};
  data.dwData = static_cast<ULONG_PTR>(message.tag);
  data.cbData = static_cast<DWORD>(message.payload.size());
  data.lpData = const_cast<char*>(message.payload.data());
  SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_NORMAL,
                      kSendTimeoutMs, nullptr);
}

}  // namespace pellucora::platform::windows
