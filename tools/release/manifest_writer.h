#pragma once

#include <chrono>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"

namespace pellucora::release {

// One --url argument: the platform key, where the package is published and the package file,
// whose signature is read from FILE.minisig beside it.
struct PlatformFile {
  std::string platform;
  std::string url;
  std::filesystem::path file;
};

// "PLATFORM=URL=FILE": the platform ends at the first "=", the file starts after the last, so
// the URL may hold "=" and the file name may not.
[[nodiscard]] Result<PlatformFile> parse_url_argument(std::string_view argument);

// The text of latest.json: "version", "notes", "pub_date" and "platforms", each entry with its
// "url" and "signature" (the base64 of the whole signature file). Refuses what an updater would
// refuse or never use; the result is read back with the updater's own manifest reader.
[[nodiscard]] Result<std::string> manifest_json(std::string_view version, std::string_view notes,
                                                std::chrono::sys_seconds pub_date,
                                                std::span<const PlatformFile> entries);

}  // namespace pellucora::release
