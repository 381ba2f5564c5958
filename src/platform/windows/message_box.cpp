#include "platform/windows/message_box.h"

#include <windows.h>

#include "platform/windows/wide_text.h"

namespace pellucora::platform::windows {
namespace {

UINT buttons_of(const std::string& buttons) {
  if (buttons == "OkCancel") return MB_OKCANCEL;
  if (buttons == "YesNo") return MB_YESNO;
  return MB_OK;
}

UINT icon_of(const std::string& kind) {
  if (kind == "warning") return MB_ICONWARNING;
  if (kind == "error") return MB_ICONERROR;
  return MB_ICONINFORMATION;
}

std::string answer_of(int result) {
  switch (result) {
    case IDOK:
      return "Ok";
    case IDYES:
      return "Yes";
    case IDNO:
      return "No";
    default:
      return "Cancel";
  }
}

}  // namespace

std::string show_message_box(const shell::MessageDialog& dialog) {
  const int result = MessageBoxW(nullptr, to_wide(dialog.message).c_str(),
                                 to_wide(dialog.title).c_str(),
                                 buttons_of(dialog.buttons) | icon_of(dialog.kind) | MB_SETFOREGROUND);
  return answer_of(result);
}

}  // namespace pellucora::platform::windows
