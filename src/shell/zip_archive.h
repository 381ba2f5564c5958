#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

// The platform's ZIP archive reader (libzip; on Linux a run-time module).
namespace pellucora::shell {

class ZipArchive {
 public:
  virtual ~ZipArchive() = default;
  // The names of the entries as stored, in the archive's order; "/" ends a folder's name.
  [[nodiscard]] virtual Result<std::vector<std::string>> entry_names() = 0;
  // Writes the content of entry `index` to `file`, created or replaced.
  [[nodiscard]] virtual Result<void> extract(std::size_t index, const std::filesystem::path& file) = 0;
};

// Opens an archive held in memory; `bytes` must outlive the archive.
using ZipOpener = std::function<Result<std::unique_ptr<ZipArchive>>(std::string_view bytes)>;

}  // namespace pellucora::shell
