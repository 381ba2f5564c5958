#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "updates/bundle_type.h"
#include "updates/http_client.h"
#include "updates/semver.h"
#include "updates/updater_settings.h"
#include "url/url.h"

namespace pellucora::updates {

// The values of one update run.
struct UpdaterContext {
  std::vector<url::Url> endpoints;
  std::string pubkey;
  InstallMode install_mode = InstallMode::passive;
  std::vector<std::string> installer_args;
  bool dangerous_insecure_transport_protocol = false;
  bool dangerous_accept_invalid_certs = false;
  bool dangerous_accept_invalid_hostnames = false;
  bool require_signed_version = false;
  bool allow_downgrades = false;
  SemVer current_version;
  std::string product_name;
  std::vector<std::string> launch_args;  // program path first
  std::filesystem::path executable_path;
  std::filesystem::path executable_folder;
  Headers headers;
  std::optional<std::string> target_override;
  std::optional<std::chrono::milliseconds> timeout;
  std::optional<std::string> proxy;
  bool no_proxy = false;
  std::function<void()> pre_exit_hook;
  bool relaunch = true;
  // Request values of this build.
  std::string target;
  std::string arch;
  BundleType bundle_type = BundleType::none;
};

struct UpdaterContextInputs {
  const UpdaterSettings& settings;
  std::string_view version;  // the program's version setting
  std::string product_name;
  std::vector<std::string> launch_args;
  std::filesystem::path executable_path;
  std::function<void()> pre_exit_hook;
};

// Assembles the context; target, arch and bundle type are those of this build.
[[nodiscard]] Result<UpdaterContext> make_updater_context(UpdaterContextInputs inputs);

HttpClientSettings http_client_settings(const UpdaterContext& context);

}  // namespace pellucora::updates
