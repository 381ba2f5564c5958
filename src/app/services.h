#pragma once

#include "shell/builder.h"

namespace pellucora::app {

// Registers the program's services in their fixed order: "single-instance",
// "deep-link", "dialog", "process", "opener", "updater".
void register_services(shell::Builder& builder);

}  // namespace pellucora::app
