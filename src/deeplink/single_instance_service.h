#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shell/app.h"
#include "shell/platform.h"
#include "shell/service.h"

namespace pellucora::deeplink {

// Called on the main thread for each later launch, with its arguments
// (program path first) and working directory.
using SecondLaunchHandler = std::function<void(
    const shell::App& app, const std::vector<std::string>& arguments,
    const std::string& working_directory)>;

// Runs once per user and application identifier. Initialised before every
// other service: a later launch hands its working directory and command line
// to the running copy and ends the process with status 0 before any window.
class SingleInstanceService final : public shell::Service {
 public:
  explicit SingleInstanceService(SecondLaunchHandler on_second_launch);
  Result<void> initialise(shell::App& app, const nlohmann::json& settings) override;

 private:
  SecondLaunchHandler on_second_launch_;
  std::unique_ptr<shell::InstanceClaim> claim_;
};

}  // namespace pellucora::deeplink
