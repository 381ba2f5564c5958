#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "shell/site_records.h"

namespace pellucora::platform::linux_os {

// The user's per-origin answers to permission prompts and zoom levels, kept in small files of
// the browsing data folder, so that they survive restarts and updates. Read once, written
// whole (atomically) on every change. A file that cannot be read counts as empty: nothing is
// granted that the user has not granted in this run or a readable earlier one.
class SiteSettings {
 public:
  explicit SiteSettings(const std::filesystem::path& folder);

  std::optional<bool> answer(const std::string& origin, shell::SitePermission permission) const;
  void remember(const std::string& origin, shell::SitePermission permission, bool allowed);
  const shell::PermissionAnswers& answers() const { return answers_; }

  double zoom_level(const std::string& origin) const;
  void set_zoom_level(const std::string& origin, double level);

 private:
  std::filesystem::path permissions_file_;
  std::filesystem::path zoom_file_;
  shell::PermissionAnswers answers_;
  shell::ZoomLevels zoom_levels_;
};

}  // namespace pellucora::platform::linux_os
