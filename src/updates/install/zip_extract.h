#pragma once

#include <filesystem>
#include <string_view>

#include "base/result.h"

namespace pellucora::updates {

// The path, relative to the extraction folder, that a ZIP entry name stands for. Refuses a name
// that would land outside the folder (".." segments climbing above it), an absolute name, one with
// a drive letter, and one with a backslash (which Windows reads as a separator). Empty and "."
// segments are dropped.
[[nodiscard]] Result<std::filesystem::path> archive_entry_path(std::string_view name);

// Extracts every entry of the archive into `folder`; every entry name is checked before anything
// is written. Entries are written as regular files (symbolic-link entries included).
[[nodiscard]] Result<void> extract_zip(std::string_view archive,
                                       const std::filesystem::path& folder);

}  // namespace pellucora::updates
