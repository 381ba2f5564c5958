#pragma once

#include <string>

#include "shell/platform.h"

namespace pellucora::platform::windows {

// Shows `dialog` as a native message box without an owner and returns the label of the button
// that closed it: "Ok", "Cancel", "Yes" or "No" ("Cancel" for any other way of closing it).
std::string show_message_box(const shell::MessageDialog& dialog);

}  // namespace pellucora::platform::windows
