#include "updates/updater_context.h"

#include "updates/messages.h"
#include "updates/platform.h"

namespace pellucora::updates {

Result<UpdaterContext> make_updater_context(UpdaterContextInputs inputs) {
  const UpdaterSettings& settings = inputs.settings;
  if (settings.endpoints.empty()) return fail(text::kNoEndpoints);
  auto version = parse_semver(inputs.version);
  if (!version) return fail(version.error().message);

  const std::filesystem::path& executable = inputs.executable_path;
  if (!executable.has_filename() || !executable.has_parent_path()) {
    return fail(text::kNoExtractPath);
  }

  UpdaterContext context;
  context.endpoints = settings.endpoints;
  context.pubkey = settings.pubkey;
  context.install_mode = settings.install_mode;
  context.installer_args = settings.installer_args;
  context.dangerous_insecure_transport_protocol = settings.dangerous_insecure_transport_protocol;
  context.dangerous_accept_invalid_certs = settings.dangerous_accept_invalid_certs;
  context.dangerous_accept_invalid_hostnames = settings.dangerous_accept_invalid_hostnames;
  context.require_signed_version = settings.require_signed_version;
  context.allow_downgrades = settings.allow_downgrades;
  context.current_version = std::move(*version);
  context.product_name = std::move(inputs.product_name);
  context.launch_args = std::move(inputs.launch_args);
  context.executable_folder = executable.parent_path();
  context.executable_path = executable;
  context.pre_exit_hook = std::move(inputs.pre_exit_hook);
  context.relaunch = true;
  context.target = std::string(kTarget);
  context.arch = std::string(kArch);
  context.bundle_type = current_bundle_type();
  return context;
}

HttpClientSettings http_client_settings(const UpdaterContext& context) {
  return HttpClientSettings{
      .timeout = context.timeout,
      .proxy = context.proxy,
      .no_proxy = context.no_proxy,
      .accept_invalid_certs = context.dangerous_accept_invalid_certs,
      .accept_invalid_hostnames = context.dangerous_accept_invalid_hostnames,
  };
}

}  // namespace pellucora::updates
