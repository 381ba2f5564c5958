// Any message a page posts through the bridge is parsed, checked against the program's own
// permission set and dispatched on the headless platform without a crash. From the hosted
// origin no call is ever answered with success; the built-in local page in the main window may
// run what it is granted (all but the process and updater commands, which end or replace the
// process or reach the network, are let through here).
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "app/services.h"
#include "base/allowed_origin.h"
#include "platform/headless/headless_platform.h"
#include "settings/builtin_settings.h"
#include "shell/builder.h"

namespace {

using namespace pellucora;

constexpr const char* kHostedPage = "https://app.pellucora.com/desktop";
constexpr const char* kLocalPage = "pellucora-local://localhost/index.html";

bool reaches_outside_the_process(std::string_view message) {
  nlohmann::json value = nlohmann::json::parse(message, nullptr, false);
  if (!value.is_object()) return false;
  auto command = value.find("cmd");
  if (command == value.end() || !command->is_string()) return false;
  const std::string& name = command->get_ref<const std::string&>();
  return name.find("process") != std::string::npos || name.find("updater") != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const shell::Config config = settings::make_builtin_settings();
  std::string_view message(reinterpret_cast<const char*>(data), size);

  auto owned = std::make_unique<platform::headless::HeadlessPlatform>();
  platform::headless::HeadlessPlatform& platform = *owned;
  shell::Builder builder(std::move(owned));
  app::register_services(builder);
  builder.manage(AllowedOrigin{"https://app.pellucora.com"});
  auto app = std::move(builder).build(shell::Config(config));
  if (!app) std::abort();
  shell::WindowOptions options;
  options.label = "main";
  options.url = kHostedPage;
  if (!app->create_window(options)) std::abort();
  platform::headless::HeadlessWindow& window = *platform.window("main");

  auto hosted = window.call_from_page(message);
  if (hosted && hosted->has_value()) std::abort();
  platform.drain();

  if (!reaches_outside_the_process(message) && window.navigate(kLocalPage)) {
    (void)window.call_from_page(message);
    platform.drain();
  }
  app->shut_down();
  return 0;
}
