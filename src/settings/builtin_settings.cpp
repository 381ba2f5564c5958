#include "settings/builtin_settings.h"

#include "base/build_settings.h"
#include "base/names.h"
#include "resources/index_html_br.h"
#include "resources/window_icon_png.h"
#include "settings/permission_set.h"
#include "settings/update_channel.h"

namespace pellucora::settings {

std::string default_start_url() { return std::string("https://") + build::app_host + "/desktop"; }

std::string update_endpoint() {
  return std::string("https://") + std::string(update_host()) + "/desktop/latest.json";
}

shell::Config make_builtin_settings() {
  shell::Config config;
  config.identity = {std::string(product_name), build::version, build::app_id};
  config.package = {
      .name = std::string(product_name),
      .version = build::version,
      .authors = "Pellucora",
      .description = "Pellucora Core desktop app",
      .package_name = "pellucora-core",
  };
  config.plugins = {
      {std::string(names::deep_link_service), {{"desktop", {{"schemes", {names::scheme}}}}}},
      {std::string(names::updater_service),
       {
           {"active", true},
           {"dialog", false},
           {"endpoints", {update_endpoint()}},
           {"pubkey", std::string(updater_pubkey())},
       }},
  };
  config.permissions = builtin_permission_set();
  config.assets = {{"/index.html", resources::index_html_br}};
  config.window_icon_png = std::string(resources::window_icon_png);
  return config;
}

}  // namespace pellucora::settings
