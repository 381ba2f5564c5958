#pragma once

#include <chrono>

#include "base/result.h"
#include "command_line.h"
#include "console.h"

// The tool's commands. Each writes its success lines to console.out and returns the one error
// that ends it; nothing is written on failure.
namespace pellucora::release {

[[nodiscard]] Result<void> run_keygen(const KeygenRequest& request, Console& console);
[[nodiscard]] Result<void> run_sign(const SignRequest& request, Console& console,
                                    std::chrono::sys_seconds now);
[[nodiscard]] Result<void> run_manifest(const ManifestRequest& request, Console& console,
                                        std::chrono::sys_seconds now);
[[nodiscard]] Result<void> run_verify(const VerifyRequest& request, Console& console);
[[nodiscard]] Result<void> run_verify_manifest(const VerifyManifestRequest& request,
                                               Console& console);

}  // namespace pellucora::release
