#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "shell/permissions.h"

namespace pellucora::shell {

// The shell's own origin for built-in content: pages there are local pages.
struct LocalContentOrigin {
  std::string scheme;
  std::string host;
  // Schemes of content handlers registered with the shell; a page on
  // <scheme>://<handler>.localhost is local too.
  std::vector<std::string> handler_schemes;
};

struct PageCall {
  std::string_view identifier;
  std::string_view window_label;
  std::string_view view_label;
  std::string_view page_url;
};

// The shell's internal fetch of a message channel's data; never held
// against the permission set.
inline constexpr std::string_view channel_fetch_command = "plugin:__shell|fetch_channel_data";

bool is_local_page(std::string_view page_url, const LocalContentOrigin& local);

// "*" matches any run of characters, "?" any one character.
bool glob_matches(std::string_view pattern, std::string_view text);

// The grants that let this call run, or the refusal the page's promise is
// rejected with: "Command <id> not allowed by ACL" for a "plugin:" command
// that nothing grants.
Result<std::vector<Grant>> check_permission(const PermissionSet& permissions,
                                            const LocalContentOrigin& local, const PageCall& call);

std::string not_allowed_message(std::string_view identifier);
std::string not_found_message(std::string_view identifier);
std::string not_available_message(std::string_view identifier);

}  // namespace pellucora::shell
