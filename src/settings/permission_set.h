#pragma once

#include <string>
#include <vector>

#include "shell/permissions.h"

namespace pellucora::settings {

// Every command identifier the program grants, group by group.
const std::vector<std::string>& granted_commands();

// Each granted command with one grant: windows labelled "main", local pages
// only, no scope. No denials.
shell::PermissionSet builtin_permission_set();

}  // namespace pellucora::settings
