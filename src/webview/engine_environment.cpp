#include "webview/engine_environment.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace pellucora::webview {
namespace {

// The XDG rule: a relative value is invalid and is ignored.
bool usable(const char* directory) { return directory && directory[0] == '/'; }

const char* home_from_password_database() {
  const passwd* entry = getpwuid(getuid());
  return entry ? entry->pw_dir : nullptr;
}

}  // namespace

std::filesystem::path data_directory(std::string_view identifier, const char* xdg_data_home,
                                     const char* home) {
  std::filesystem::path base;
  if (usable(xdg_data_home)) {
    base = xdg_data_home;
  } else {
    base = std::filesystem::path(usable(home) ? home : "/") / ".local" / "share";
  }
  return base / identifier;
}

shell::EngineEnvironment engine_environment(std::string_view identifier) {
  const char* home = std::getenv("HOME");
  if (!usable(home)) home = home_from_password_database();
  return {data_directory(identifier, std::getenv("XDG_DATA_HOME"), home)};
}

}  // namespace pellucora::webview
