#pragma once

#include <functional>

#include "base/result.h"

namespace pellucora::platform::windows {

// Runs the calling thread's messages until `done` holds, for work that the system finishes
// through the message loop (the browser engine's start). Fails when the program is asked to end
// meanwhile; the request to end stays queued for the main loop.
Result<void> run_messages_until(const std::function<bool()>& done);

}  // namespace pellucora::platform::windows
