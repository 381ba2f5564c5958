#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "updates/http_client.h"
#include "updates/install_update.h"
#include "updates/updater_context.h"
#include "updates/updater_settings.h"

namespace pellucora::updates {

// What one run needs from the program.
struct UpdateTaskInputs {
  UpdaterSettings settings;
  std::string version;  // the program's version setting, "0.4.0"
  std::string product_name;
  std::vector<std::string> launch_args;  // as recorded at start, program path first
  std::filesystem::path executable_path;
  std::function<void()> pre_exit_hook;  // the shell's exit clean-up
};

// The outside world of a run, replaceable in tests.
struct UpdateTaskServices {
  HttpClientFactory make_http_client;  // libcurl when empty
  InstallEnvironment install;
};

// The context of a run, from its inputs.
[[nodiscard]] Result<UpdaterContext> make_updater_context(const UpdateTaskInputs& inputs);

// One run: context, check, download, verify, install. Every failure is written as one
// diagnostic line "update check failed: <message>"; no newer release ends it silently; a
// started installer ends the process.
void update_task(const UpdateTaskInputs& inputs, const UpdateTaskServices& services);

}  // namespace pellucora::updates
