#pragma once

#include <sys/types.h>

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"

namespace pellucora::release {

[[nodiscard]] Result<std::string> read_file(const std::filesystem::path& path);

struct OutputFile {
  std::filesystem::path path;
  std::string_view content;
  mode_t mode = 0644;  // reduced by the umask
};

enum class Existing { replace, refuse };

// Writes every file in full to a temporary file beside it, then puts them in place. With
// Existing::refuse no file is overwritten and either every file appears or none does.
[[nodiscard]] Result<void> write_files(std::span<const OutputFile> files, Existing existing);

// Fails when `path` exists (as anything, a dangling link included).
[[nodiscard]] Result<void> refuse_existing(const std::filesystem::path& path);

}  // namespace pellucora::release
