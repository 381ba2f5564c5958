#include "settings/permission_set.h"

#include "base/names.h"

#include <initializer_list>
#include <string_view>

namespace pellucora::settings {
namespace {

struct Group {
  std::string_view name;
  std::initializer_list<std::string_view> commands;
};

// Local pages may query and drive the application; nothing here lets a page
// change a window's properties beyond toggling maximise and devtools.
const std::initializer_list<Group> groups = {
    {"app",
     {"bundle_type", "identifier", "name", "register_listener", "remove_listener",
      "supports_multiple_windows", "version", "shell_version"}},
    {"deep-link", {"get_current"}},
    {"dialog", {"message", "open", "save"}},
    {"event", {"emit", "emit_to", "listen", "unlisten"}},
    {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
    {"menu",
     {"append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new",
      "popup", "prepend", "remove", "remove_at", "set_accelerator", "set_as_app_menu",
      "set_as_help_menu_for_nsapp", "set_as_window_menu", "set_as_windows_menu_for_nsapp",
      "set_checked", "set_enabled", "set_icon", "set_text", "text"}},
    {"path",
     {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
      "resolve_directory"}},
    {"process", {"exit", "restart"}},
    {"resources", {"close"}},
    {"tray",
     {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
      "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path",
      "set_title", "set_tooltip", "set_visible"}},
    {"updater", {"check", "download", "download_and_install", "install"}},
    {"webview",
     {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
    {"window",
     {"activity_name", "current_monitor", "cursor_position", "get_all_windows", "inner_position",
      "inner_size", "internal_toggle_maximize", "is_always_on_top", "is_closable", "is_decorated",
      "is_enabled", "is_focused", "is_fullscreen", "is_maximizable", "is_maximized",
      "is_minimizable", "is_minimized", "is_resizable", "is_visible", "monitor_from_point",
      "outer_position", "outer_size", "primary_monitor", "scale_factor", "scene_identifier",
      "theme", "title", "available_monitors"}},
};

}  // namespace

const std::vector<std::string>& granted_commands() {
  static const std::vector<std::string> commands = [] {
    std::vector<std::string> all;
    for (const Group& group : groups) {
      for (std::string_view command : group.commands) {
        all.push_back("plugin:" + std::string(group.name) + "|" + std::string(command));
      }
    }
    return all;
  }();
  return commands;
}

shell::PermissionSet builtin_permission_set() {
  shell::PermissionSet set;
  for (const std::string& identifier : granted_commands()) {
    set.grants[identifier] = {shell::Grant{{std::string(names::main_window)}, {}, std::nullopt}};
  }
  return set;
}

}  // namespace pellucora::settings
