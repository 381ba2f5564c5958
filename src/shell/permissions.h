#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pellucora::shell {

struct Grant {
  std::vector<std::string> window_patterns;
  std::vector<std::string> view_patterns;
  // Local pages only when unset; otherwise remote pages whose URL matches.
  std::optional<std::string> remote_url_pattern;
};

// Command identifier -> grants, and the same shape for denials.
struct PermissionSet {
  std::map<std::string, std::vector<Grant>, std::less<>> grants;
  std::map<std::string, std::vector<Grant>, std::less<>> denials;
};

}  // namespace pellucora::shell
