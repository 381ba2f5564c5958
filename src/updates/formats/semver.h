#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace pellucora::updates {

// A version as https://semver.org/spec/v2.0.0.html defines it.
struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre_release;
  std::vector<std::string> build;

  // The version written back in semantic-version notation.
  std::string to_string() const;

  // Equal in every part, build metadata included.
  friend bool operator==(const SemVer&, const SemVer&) = default;
};

[[nodiscard]] Result<SemVer> parse_semver(std::string_view text);

// A release version as manifests and signatures write it: every leading "v" removed, then
// a semantic version.
[[nodiscard]] Result<SemVer> parse_release_version(std::string_view text);

// Precedence (https://semver.org/spec/v2.0.0.html#spec-item-11); build metadata is ignored.
std::strong_ordering compare_precedence(const SemVer& a, const SemVer& b);

// Precedence, then build metadata as a tie-break: no build metadata is lowest, otherwise
// identifiers compare as pre-release identifiers do. Equal only when `a == b`.
std::strong_ordering compare_with_build(const SemVer& a, const SemVer& b);

}  // namespace pellucora::updates
