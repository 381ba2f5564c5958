#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"

namespace pellucora::updates {

// A new private folder (mode 0700) named `prefix` + 6 random letters and digits under `parent`,
// created atomically; removed on destruction unless kept.
class TemporaryFolder {
 public:
  [[nodiscard]] static Result<TemporaryFolder> create(const std::filesystem::path& parent,
                                                      std::string_view prefix);

  TemporaryFolder(TemporaryFolder&& other) noexcept;
  TemporaryFolder& operator=(TemporaryFolder&&) = delete;
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  ~TemporaryFolder();

  const std::filesystem::path& path() const { return path_; }
  // Leaves the folder in place (an installer runs from it).
  void keep() { kept_ = true; }

 private:
  TemporaryFolder(std::filesystem::path path, std::filesystem::path parent, std::string prefix)
      : path_(std::move(path)), parent_(std::move(parent)), prefix_(std::move(prefix)) {}
  void remove() const;

  std::filesystem::path path_;
  std::filesystem::path parent_;
  std::string prefix_;
  bool kept_ = false;
};

// The user's temporary directory ($TMPDIR, else /tmp on POSIX).
[[nodiscard]] Result<std::filesystem::path> user_temporary_directory();

}  // namespace pellucora::updates
