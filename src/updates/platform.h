#pragma once

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "updates/bundle_type.h"

namespace pellucora::updates {

// Every update target and processor architecture a build can have (kTarget and kArch below
// must be among them); release tooling checks platform keys against these.
inline constexpr std::array<std::string_view, 3> kTargets{"linux", "windows", "macos"};
inline constexpr std::array<std::string_view, 5> kArches{"x86_64", "aarch64", "i686", "armv7",
                                                         "riscv64"};

// The operating-system name used as the update target.
#if defined(_WIN32)
inline constexpr std::string_view kTarget = "windows";
#elif defined(__APPLE__)
inline constexpr std::string_view kTarget = "macos";
#elif defined(__linux__)
inline constexpr std::string_view kTarget = "linux";
#else
#error "unsupported operating system"
#endif

// The processor architecture of this build.
#if defined(__x86_64__) || defined(_M_X64)
inline constexpr std::string_view kArch = "x86_64";
#elif defined(__aarch64__) || defined(_M_ARM64)
inline constexpr std::string_view kArch = "aarch64";
#elif defined(__i386__) || defined(_M_IX86)
inline constexpr std::string_view kArch = "i686";
#elif defined(__arm__) || defined(_M_ARM)
inline constexpr std::string_view kArch = "armv7";
#elif defined(__riscv) && __riscv_xlen == 64
inline constexpr std::string_view kArch = "riscv64";
#else
#error "unsupported processor architecture"
#endif

static_assert(std::ranges::find(kTargets, kTarget) != kTargets.end());
static_assert(std::ranges::find(kArches, kArch) != kArches.end());

// The platform keys looked up in a manifest's "platforms", in order: the override alone, else
// target-arch-installer (skipped without a bundle type) and target-arch.
std::vector<std::string> platform_keys(std::string_view target, std::string_view arch,
                                       BundleType bundle,
                                       const std::optional<std::string>& target_override);

}  // namespace pellucora::updates
