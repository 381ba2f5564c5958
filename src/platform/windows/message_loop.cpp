#include "platform/windows/message_loop.h"

#include <windows.h>

namespace pellucora::platform::windows {

Result<void> run_messages_until(const std::function<bool()>& done) {
  while (!done()) {
    MSG message;
    BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0) {
      PostQuitMessage(static_cast<int>(message.wParam));
      return fail("the program is ending");
    }
    if (got < 0) return fail("the message loop failed");
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return {};
}

}  // namespace pellucora::platform::windows
