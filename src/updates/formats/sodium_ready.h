#pragma once

#include "base/result.h"

namespace pellucora::updates {

// Initialises libsodium once per process; every use of it goes through here first.
[[nodiscard]] Result<void> sodium_ready();

}  // namespace pellucora::updates
