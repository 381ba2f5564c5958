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
// receiver answers one byte (1) once the message has been handled, and closes.
//
// A later launch with an activation token first sends it alone, tagged
// activation_token_tag. A receiver that knows the tag keeps it for the message
// that follows on the same connection and answers 2; one that does not (an
// older copy) handles it as a message of an unknown tag: it answers 1 and closes,
// and the sender then delivers its message on a new connection, without token.
std::unique_ptr<shell::InstanceClaim> claim_single_instance(
    const std::string& app_id, std::function<void(const shell::HandoffMessage&)> receiver);

// Looks for the endpoint 40 times, 25 ms apart, then sends one message (with its activation
// token, when it has one) and waits for the answer, 10 s at most in all. Failures are silent.
void send_to_running_instance(const std::string& app_id, const shell::HandoffMessage& message);

// The token the desktop gave this launch for handing the foreground on: XDG_ACTIVATION_TOKEN,
// else DESKTOP_STARTUP_ID; empty when neither is set.
std::string activation_token_from_environment();

inline constexpr std::uint64_t activation_token_tag = 1544;

}  // namespace pellucora::platform::linux_os
