#include "platform/linux/gtk/site_settings.h"

#include <glib.h>

#include <cmath>

#include "base/diagnostic.h"
#include "base/handle.h"

namespace pellucora::platform::linux_os {
namespace {

constexpr const char* permissions_file_name = "site-permissions";
constexpr const char* zoom_file_name = "zoom-levels";
constexpr double default_zoom_level = 1.0;

std::string read_text(const std::filesystem::path& file) {
  gchar* contents = nullptr;
  gsize length = 0;
  if (!g_file_get_contents(file.c_str(), &contents, &length, nullptr)) return {};
  Handle<gchar*, g_free> owned(contents);
  return std::string(contents, length);
}

void write_text(const std::filesystem::path& file, const std::string& text) {
  GError* raw = nullptr;
  g_mkdir_with_parents(file.parent_path().c_str(), 0700);
  if (!g_file_set_contents_full(file.c_str(), text.data(), static_cast<gssize>(text.size()),
                                G_FILE_SET_CONTENTS_CONSISTENT, 0600, &raw)) {
    Handle<GError*, g_error_free> error(raw);
    write_diagnostic("cannot save " + file.string() + ": " + error.get()->message);
  }
}

}  // namespace

SiteSettings::SiteSettings(const std::filesystem::path& folder)
    : permissions_file_(folder / permissions_file_name),
      zoom_file_(folder / zoom_file_name),
      answers_(shell::read_permission_answers(read_text(permissions_file_))),
      zoom_levels_(shell::read_zoom_levels(read_text(zoom_file_))) {}

std::optional<bool> SiteSettings::answer(const std::string& origin,
                                         shell::SitePermission permission) const {
  auto found = answers_.find({origin, permission});
  if (found == answers_.end()) return std::nullopt;
  return found->second;
}

void SiteSettings::remember(const std::string& origin, shell::SitePermission permission,
                            bool allowed) {
  answers_[{origin, permission}] = allowed;
  write_text(permissions_file_, shell::write_permission_answers(answers_));
}

double SiteSettings::zoom_level(const std::string& origin) const {
  auto found = zoom_levels_.find(origin);
  return found == zoom_levels_.end() ? default_zoom_level : found->second;
}

void SiteSettings::set_zoom_level(const std::string& origin, double level) {
  if (std::abs(level - default_zoom_level) < 1e-9) {
    zoom_levels_.erase(origin);
  } else {
    zoom_levels_[origin] = level;
  }
  write_text(zoom_file_, shell::write_zoom_levels(zoom_levels_));
}

}  // namespace pellucora::platform::linux_os
