#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "updates/formats/bundle_type.h"

namespace pellucora::updates {

// The operating-system names and processor architectures a release manifest's platform keys
// are made of. Each build is one of them (its update target and arch are build settings).
inline constexpr std::array<std::string_view, 3> kTargets = {"linux", "windows", "macos"};
inline constexpr std::array<std::string_view, 5> kArches = {"x86_64", "aarch64", "i686", "armv7",
                                                            "riscv64"};

// The platform keys looked up in a manifest's "platforms", in order: target-arch-installer
// (skipped without a bundle type) and target-arch.
std::vector<std::string> platform_keys(std::string_view target, std::string_view arch,
                                       BundleType bundle);

}  // namespace pellucora::updates
