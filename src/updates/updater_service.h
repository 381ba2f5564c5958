#pragma once

#include <optional>
#include <string_view>

#include "shell/app.h"
#include "shell/service.h"
#include "updates/updater_settings.h"

namespace pellucora::updates {

// Reads the "updater" settings at start-up (a bad object fails the build),
// runs the once-per-start update task and answers "plugin:updater|check".
class UpdaterService final : public shell::Service {
 public:
  Result<void> initialise(shell::App& app, const nlohmann::json& settings) override;

  // Spawns `update_task` on the task pool; the handle is not kept.
  void spawn_update_task(const shell::App& app) const;

 private:
  std::optional<UpdaterSettings> settings_;
};

}  // namespace pellucora::updates
