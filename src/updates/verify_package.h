#pragma once

#include <string_view>

#include "base/result.h"
#include "updates/pending_update.h"
#include "updates/updater_context.h"

namespace pellucora::updates {

// Proves with the public key that `package` is what the publisher signed, and that the signed
// version (when the trusted comment names one) is the announced one.
[[nodiscard]] Result<void> verify_package(const UpdaterContext& context,
                                          const PendingUpdate& update, std::string_view package);

// The minisign checks alone; returns the trusted comment.
[[nodiscard]] Result<std::string> verify_minisign(std::string_view public_key_base64,
                                                  std::string_view signature_base64,
                                                  std::string_view package);

// The signed-version rule on a trusted comment's tab-separated fields.
[[nodiscard]] Result<void> check_signed_version(std::string_view trusted_comment,
                                                std::string_view announced_version,
                                                bool require_signed_version);

}  // namespace pellucora::updates
