#include "updates/updater_service.h"

#include <string_view>

#include "base/build_settings.h"
#include "shell/platform.h"
#include "shell/system.h"
#include "updates/check_for_update.h"
#include "updates/update_task.h"
#include "updates/updater_context.h"

namespace pellucora::updates {
namespace {

UpdateServices update_services(const shell::App& app) {
  std::string_view target = build::update_target;
  return {
      .make_http_client =
          [app](const shell::HttpClientSettings& settings) {
            return app.platform().make_http_client(settings);
          },
      .install =
          {
              .launch = [app](const InstallerLaunch& launch) -> Result<void> {
                return app.desktop().start_installer(launch.installer, launch.program,
                                                     launch.parameters);
              },
              .exit_process = shell::system::exit_process,
              .windows_installers = target == "windows",
              .debian_packages = target == "linux",
          },
  };
}

nlohmann::json describe(const UpdaterContext& context, const std::optional<PendingUpdate>& update) {
  if (!update) return nullptr;
  return {{"currentVersion", context.current_version.to_string()},
          {"version", update->version},
          {"body", update->notes ? nlohmann::json(*update->notes) : nullptr},
          {"rawJson", update->raw_json}};
}

}  // namespace

Result<void> UpdaterService::initialise(shell::App& app, const nlohmann::json& settings) {
  auto read = read_updater_settings(settings);
  if (!read) return std::unexpected(read.error());
  settings_ = std::move(*read);

  app.commands().add(
      "plugin:updater|check",
      [settings = *settings_](const shell::App& caller, const shell::CommandCall&,
                              shell::CommandReply reply) {
        // The network wait happens on a worker; the answer comes back to the main thread.
        caller.spawn([caller, settings, reply] {
          auto answer = [&]() -> Result<nlohmann::json> {
            auto context = make_updater_context(settings, caller);
            if (!context) return std::unexpected(context.error());
            auto update = check_for_update(*context, update_services(caller).make_http_client);
            if (!update) return std::unexpected(update.error());
            return describe(*context, *update);
          }();
          caller.run_on_main_thread([reply, answer] { reply(answer); });
        });
      });
  return {};
}

void UpdaterService::spawn_update_task(const shell::App& app) const {
  if (!settings_) return;
  app.spawn([app, settings = *settings_, services = update_services(app)] {
    update_task(app, settings, services);
  });
}

}  // namespace pellucora::updates
