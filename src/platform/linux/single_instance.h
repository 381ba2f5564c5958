#pragma once

#include <functional>
#include <memory>
#include <string>

#include "shell/platform.h"

namespace pellucora::platform::linux_os {

// The first copy holds an exclusive flock on <runtime dir>/<app id>-sim for its
// whole life and serves <runtime dir>/<app id>-sic, a Unix stream socket that
// only accepts connections from the same user. Each message is framed as an
// 8-byte tag and a 4-byte length (both little-endian), then the payload; the
// receiver answers one byte once the message has been handled.
std::unique_ptr<shell::InstanceClaim> claim_single_instance(
    const std::string& app_id, std::function<void(const shell::HandoffMessage&)> receiver);

// Looks for the endpoint 40 times, 25 ms apart, then sends one message and
// waits for the answer, 10 s at most in all. Failures are silent.
void send_to_running_instance(const std::string& app_id, const shell::HandoffMessage& message);

}  // namespace pellucora::platform::linux_os
