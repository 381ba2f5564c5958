#pragma once

#include <string>
#include <string_view>

#include "shell/app.h"
#include "shell/commands.h"

namespace pellucora::shell {

// Where a page call comes from, as the platform reports it.
struct CallOrigin {
  std::string window_label;
  std::string view_label;
  std::string page_url;
};

// Handles one message a page posted through the bridge: a JSON text
// {"cmd": <identifier>, "args": <object>}. Checks the permission set, runs
// the command and settles the page's promise through `reply`; writes nothing.
void dispatch_page_call(const App& app, const CallOrigin& origin, std::string_view message,
                        CommandReply reply);

}  // namespace pellucora::shell
