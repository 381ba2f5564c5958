#pragma once

#include "shell/app.h"

namespace pellucora::shell {

// Registers the commands the shell itself offers to pages: the application's
// identity ("plugin:app|…"), page events ("plugin:event|…"), window and view
// queries and path helpers. Granted commands of features the program does not
// have answer that they are not available.
void register_core_commands(const App& app);

}  // namespace pellucora::shell
