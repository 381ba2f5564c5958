#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "updates/messages.h"
#include "url/url.h"

namespace pellucora::updates {

enum class InstallMode { basic_ui, quiet, passive };

// The "updater" entry of the service settings map, as read at start-up.
struct UpdaterSettings {
  std::vector<url::Url> endpoints;
  std::string pubkey;
  InstallMode install_mode = InstallMode::passive;
  std::vector<std::string> installer_args;
  bool require_signed_version = false;
  bool allow_downgrades = false;
  bool dangerous_insecure_transport_protocol = false;
  bool dangerous_accept_invalid_certs = false;
  bool dangerous_accept_invalid_hostnames = false;
};

// Reads the updater's settings object; unknown keys are ignored. The error carries only the
// reason: the caller names the object.
[[nodiscard]] Result<UpdaterSettings> read_updater_settings(const nlohmann::json& value);

}  // namespace pellucora::updates
