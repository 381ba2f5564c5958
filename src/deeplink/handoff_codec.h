#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellucora::deeplink {

// Tag of the form a later launch sends: working directory, then 0x00 and each
// argument, program path first, as UTF-8 with no terminator.
inline constexpr std::uint64_t handoff_tag = 1543;
// An older form the running copy still accepts: fields separated by "|", the
// text ending at the first 0x00.
inline constexpr std::uint64_t legacy_handoff_tag = 1542;

struct ForwardedLaunch {
  std::string working_directory;
  std::vector<std::string> arguments;
};

std::string encode_handoff(std::string_view working_directory,
                           const std::vector<std::string>& arguments);

// Decodes a message of either accepted form; nullopt for any other tag (such
// a message is acknowledged and ignored). Invalid UTF-8 reads as U+FFFD;
// empty pieces keep their place, a trailing one included.
std::optional<ForwardedLaunch> decode_handoff(std::uint64_t tag, std::string_view payload);

}  // namespace pellucora::deeplink
