#pragma once

#include <functional>
#include <string>

#include "shell/platform.h"

namespace pellucora::platform::linux_os {

// A GtkMessageDialog that answers through `on_answer` when closed; the event
// loop keeps running while it is open.
void show_message_dialog(const shell::MessageDialog& dialog,
                         std::function<void(std::string answer)> on_answer);

}  // namespace pellucora::platform::linux_os
