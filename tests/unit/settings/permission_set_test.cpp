#include "settings/permission_set.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "settings/builtin_settings.h"

namespace pellucora::settings {
namespace {

using ::testing::ElementsAreArray;

const std::vector<std::string> expected = {
    "plugin:app|bundle_type", "plugin:app|identifier", "plugin:app|name",
    "plugin:app|register_listener", "plugin:app|remove_listener",
    "plugin:app|supports_multiple_windows", "plugin:app|version", "plugin:app|shell_version",
    "plugin:deep-link|get_current",
    "plugin:dialog|message", "plugin:dialog|open", "plugin:dialog|save",
    "plugin:event|emit", "plugin:event|emit_to", "plugin:event|listen", "plugin:event|unlisten",
    "plugin:image|from_bytes", "plugin:image|from_path", "plugin:image|new", "plugin:image|rgba",
    "plugin:image|size",
    "plugin:menu|append", "plugin:menu|create_default", "plugin:menu|get", "plugin:menu|insert",
    "plugin:menu|is_checked", "plugin:menu|is_enabled", "plugin:menu|items", "plugin:menu|new",
    "plugin:menu|popup", "plugin:menu|prepend", "plugin:menu|remove", "plugin:menu|remove_at",
    "plugin:menu|set_accelerator", "plugin:menu|set_as_app_menu",
    "plugin:menu|set_as_help_menu_for_nsapp", "plugin:menu|set_as_window_menu",
    "plugin:menu|set_as_windows_menu_for_nsapp", "plugin:menu|set_checked",
    "plugin:menu|set_enabled", "plugin:menu|set_icon", "plugin:menu|set_text", "plugin:menu|text",
    "plugin:path|basename", "plugin:path|dirname", "plugin:path|extname", "plugin:path|is_absolute",
    "plugin:path|join", "plugin:path|normalize", "plugin:path|resolve",
    "plugin:path|resolve_directory",
    "plugin:process|exit", "plugin:process|restart",
    "plugin:resources|close",
    "plugin:tray|get_by_id", "plugin:tray|new", "plugin:tray|remove_by_id", "plugin:tray|set_icon",
    "plugin:tray|set_icon_as_template", "plugin:tray|set_icon_with_as_template",
    "plugin:tray|set_menu", "plugin:tray|set_show_menu_on_left_click",
    "plugin:tray|set_temp_dir_path", "plugin:tray|set_title", "plugin:tray|set_tooltip",
    "plugin:tray|set_visible",
    "plugin:updater|check", "plugin:updater|download", "plugin:updater|download_and_install",
    "plugin:updater|install",
    "plugin:webview|get_all_webviews", "plugin:webview|internal_toggle_devtools",
    "plugin:webview|webview_position", "plugin:webview|webview_size",
    "plugin:window|activity_name", "plugin:window|current_monitor", "plugin:window|cursor_position",
    "plugin:window|get_all_windows", "plugin:window|inner_position", "plugin:window|inner_size",
    "plugin:window|internal_toggle_maximize", "plugin:window|is_always_on_top",
    "plugin:window|is_closable", "plugin:window|is_decorated", "plugin:window|is_enabled",
    "plugin:window|is_focused", "plugin:window|is_fullscreen", "plugin:window|is_maximizable",
    "plugin:window|is_maximized", "plugin:window|is_minimizable", "plugin:window|is_minimized",
    "plugin:window|is_resizable", "plugin:window|is_visible", "plugin:window|monitor_from_point",
    "plugin:window|outer_position", "plugin:window|outer_size", "plugin:window|primary_monitor",
    "plugin:window|scale_factor", "plugin:window|scene_identifier", "plugin:window|theme",
    "plugin:window|title", "plugin:window|available_monitors",
};

TEST(PermissionSet, GrantsExactlyTheListedCommandsInThirteenGroups) {
  EXPECT_EQ(expected.size(), 102u);
  EXPECT_THAT(granted_commands(), ElementsAreArray(expected));
  std::set<std::string> groups;
  for (const std::string& identifier : granted_commands()) {
    groups.insert(identifier.substr(0, identifier.find('|')));
  }
  EXPECT_EQ(groups.size(), 13u);
}

TEST(PermissionSet, EachCommandHasOneLocalGrantForTheMainWindowAndNothingIsDenied) {
  shell::PermissionSet set = builtin_permission_set();
  EXPECT_TRUE(set.denials.empty());
  ASSERT_EQ(set.grants.size(), 102u);
  for (const auto& [identifier, grants] : set.grants) {
    ASSERT_EQ(grants.size(), 1u) << identifier;
    EXPECT_THAT(grants[0].window_patterns, ElementsAreArray({"main"})) << identifier;
    EXPECT_TRUE(grants[0].view_patterns.empty()) << identifier;
    EXPECT_FALSE(grants[0].remote_url_pattern.has_value()) << identifier;
  }
  EXPECT_FALSE(set.grants.contains("plugin:opener|open_url"));
  EXPECT_FALSE(set.grants.contains("plugin:deep-link|register"));
  EXPECT_FALSE(set.grants.contains("plugin:window|set_title"));
}

TEST(BuiltinSettings, CarryTheServiceSettingsMapAsTheServicesReadIt) {
  shell::Config config = make_builtin_settings();
  EXPECT_EQ(config.identity.product_name, "Pellucora Core");
  EXPECT_EQ(config.identity.version, "0.4.0");
  EXPECT_EQ(config.package.package_name, "pellucora-core");
  EXPECT_EQ(config.plugins["deep-link"], nlohmann::json::parse(R"({"desktop":{"schemes":["pellucora"]}})"));
  const nlohmann::json& updater = config.plugins["updater"];
  EXPECT_EQ(updater["active"], true);
  EXPECT_EQ(updater["dialog"], false);
  ASSERT_EQ(updater["endpoints"].size(), 1u);
  EXPECT_TRUE(updater["endpoints"][0].get<std::string>().starts_with("https://"));
  EXPECT_TRUE(updater["endpoints"][0].get<std::string>().ends_with("/desktop/latest.json"));
  EXPECT_EQ(updater["pubkey"].get<std::string>().size(), 152u);
  EXPECT_EQ(config.plugins.size(), 2u);
  EXPECT_TRUE(config.assets.contains("/index.html"));
  EXPECT_FALSE(config.window_icon_png.empty());
}

}  // namespace
}  // namespace pellucora::settings
