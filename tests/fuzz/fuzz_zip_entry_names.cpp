// Any ZIP entry name either is refused or maps to a path that stays inside the extraction
// folder: relative, with no "..", "." or empty segment and no backslash.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "updates/install/zip_extract.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view name(reinterpret_cast<const char*>(data), size);
  auto path = pellucora::updates::archive_entry_path(name);
  if (!path) {
    if (path.error().message.empty()) std::abort();
    return 0;
  }
  if (path->is_absolute() || path->has_root_name() || path->has_root_directory()) std::abort();
  for (const std::filesystem::path& segment : *path) {
    const std::string text = segment.string();
    if (text.empty() || text == "." || text == ".." ||
        text.find_first_of("/\\") != std::string::npos) {
      std::abort();
    }
  }
  const std::filesystem::path folder = "/update-folder";
  const std::filesystem::path joined = (folder / *path).lexically_normal();
  const std::filesystem::path inside = joined.lexically_relative(folder);
  if (!path->empty() && (inside.empty() || *inside.begin() == "..")) std::abort();
  return 0;
}
