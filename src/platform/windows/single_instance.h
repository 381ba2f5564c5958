#pragma once

#include <functional>
#include <memory>
#include <string>

#include "shell/platform.h"

namespace pellucora::platform::windows {

// The first copy creates the mutex "<app id>-sim" and a hidden top-level window of class
// "<app id>-sic" titled "<app id>-siw" on the main thread; the names carry no namespace prefix,
// so they belong to the current logon. A later launch finds the window and sends its message
// as WM_COPYDATA (dwData = the tag, the payload as the data), which the window hands to
// `receiver` on the main thread before the send returns.
std::unique_ptr<shell::InstanceClaim> claim_single_instance(
    const std::string& app_id, std::function<void(const shell::HandoffMessage&)> receiver);

// Looks for the window 40 times, 25 ms apart, lets its process take the foreground, then sends
// the message and waits 10 s at most. Failures are silent.
void send_to_running_instance(const std::string& app_id, const shell::HandoffMessage& message);

}  // namespace pellucora::platform::windows
