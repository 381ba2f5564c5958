// The updater's and the deep-link service's settings readers take any JSON value without a
// crash; updater settings that were read only name https endpoints unless insecure transport
// was asked for, and deep-link settings only give strings.
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string_view>

#include "deeplink/deep_link_service.h"
#include "updates/updater_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pellucora;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
  if (value.is_discarded()) return 0;

  if (auto updater = updates::read_updater_settings(value)) {
    for (const url::Url& endpoint : updater->endpoints) {
      if (endpoint.scheme() != "https" && !updater->dangerous_insecure_transport_protocol) {
        std::abort();
      }
    }
  } else if (updater.error().message.empty()) {
    std::abort();
  }

  if (auto schemes = deeplink::read_deep_link_settings(value); !schemes) {
    if (schemes.error().message.empty()) std::abort();
  }
  return 0;
}
