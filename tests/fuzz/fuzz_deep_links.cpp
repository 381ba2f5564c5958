// Any deep link, "deep-link://new-url" payload or later launch's handoff payload is acted on
// without a crash, and the main window is only ever moved inside the allowed origin.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "base/allowed_origin.h"
#include "deeplink/deep_link_intake.h"
#include "deeplink/handoff_codec.h"
#include "platform/headless/headless_platform.h"
#include "shell/builder.h"
#include "url/url.h"

namespace {

using namespace pellucora;

constexpr std::string_view kAllowedOrigin = "https://app.example.com";

// Every script the window ran moves it to a URL of the allowed origin.
void check_moves(const platform::headless::HeadlessWindow& window) {
  constexpr std::string_view kPrefix = "window.location.href = ";
  for (const std::string& script : window.evaluated_scripts()) {
    if (!script.starts_with(kPrefix)) std::abort();
    nlohmann::json literal =
        nlohmann::json::parse(std::string_view(script).substr(kPrefix.size()), nullptr, false);
    if (!literal.is_string()) std::abort();
    auto target = url::parse(literal.get<std::string>());
    if (!target || target->origin() != kAllowedOrigin) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view payload(reinterpret_cast<const char*>(data), size);

  auto owned = std::make_unique<platform::headless::HeadlessPlatform>();
  platform::headless::HeadlessPlatform& platform = *owned;
  shell::Builder builder(std::move(owned));
  builder.manage(AllowedOrigin{std::string(kAllowedOrigin)});
  auto app = std::move(builder).build(shell::Config{});
  if (!app) std::abort();
  shell::WindowOptions options;
  options.label = "main";
  options.url = std::string(kAllowedOrigin) + "/desktop";
  if (!app->create_window(options)) std::abort();

  if (auto link = url::parse(payload)) deeplink::handle_deep_link(*app, *link, kAllowedOrigin);
  deeplink::on_deep_link_event(*app, kAllowedOrigin, payload);
  for (std::uint64_t tag : {deeplink::handoff_tag, deeplink::legacy_handoff_tag}) {
    if (auto launch = deeplink::decode_handoff(tag, payload)) {
      deeplink::scan_launch_args(*app, launch->arguments);
    }
  }
  platform.drain();
  check_moves(*platform.window("main"));
  app->shut_down();
  return 0;
}
