#pragma once

#include <memory>
#include <string_view>

#include "base/result.h"
#include "shell/zip_archive.h"

namespace pellucora::platform {

// A ZIP archive in memory read with libzip.
[[nodiscard]] Result<std::unique_ptr<shell::ZipArchive>> open_libzip_archive(std::string_view bytes);

}  // namespace pellucora::platform
