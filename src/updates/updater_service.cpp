#include "updates/updater_service.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>

#include "shell/platform.h"
#include "updates/check_for_update.h"
#include "updates/curl_http_client.h"
#include "updates/update_task.h"

namespace pellucora::updates {
namespace {

UpdateTaskInputs task_inputs(const shell::App& app, const UpdaterSettings& settings) {
  auto executable = app.platform().executable_path();
  return {
      .settings = settings,
      .version = app.config().identity.version,
      .product_name = app.config().identity.product_name,
      .launch_args = app.launch_args(),
      .executable_path = executable ? *executable : std::filesystem::path(),
      .pre_exit_hook = [app] { app.run_exit_cleanup(); },
  };
}

// A file URI for `path`, every byte outside the unreserved set and "/"
// percent-encoded (the product name holds a space).
std::string file_uri(const std::filesystem::path& path) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  for (unsigned char c : path.string()) {
    bool plain = std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) {
      uri.push_back(static_cast<char>(c));
    } else {
      uri += {'%', hex[c >> 4], hex[c & 0x0F]};
    }
  }
  return uri;
}

// On Linux a verified Debian package is handed to the desktop's default
// handler for its type (a software installer).
InstallEnvironment install_environment(const shell::App& app) {
  InstallEnvironment environment;
  environment.launch = [app](const InstallerLaunch& launch) -> Result<void> {
    return app.platform().open_with_default_handler(file_uri(launch.installer));
  };
  environment.exit_process = [](int status) {
    std::fflush(nullptr);
    ::_exit(status);
  };
  return environment;
}

nlohmann::json describe(const std::optional<PendingUpdate>& update) {
  if (!update) return nullptr;
  nlohmann::json description = {{"currentVersion", update->current_version},
                                {"version", update->version},
                                {"body", update->notes ? nlohmann::json(*update->notes) : nullptr},
                                {"rawJson", update->raw_json}};
  return description;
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
          auto context = make_updater_context(task_inputs(caller, settings));
          Result<nlohmann::json> answer = fail("");
          if (!context) {
            answer = std::unexpected(context.error());
          } else if (auto update = check_for_update(*context, make_curl_http_client); !update) {
            answer = std::unexpected(update.error());
          } else {
            answer = describe(*update);
          }
          caller.run_on_main_thread([reply, answer] { reply(answer); });
        });
      });
  return {};
}

void UpdaterService::spawn_update_task(const shell::App& app) const {
  if (!settings_) return;
  UpdateTaskInputs inputs = task_inputs(app, *settings_);
  UpdateTaskServices services{{}, install_environment(app)};
  app.spawn([inputs = std::move(inputs), services = std::move(services)] {
    update_task(inputs, services);
  });
}

}  // namespace pellucora::updates
