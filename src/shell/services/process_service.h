#pragma once

#include <string_view>

#include "shell/service.h"

namespace pellucora::shell {

// Ends or restarts the program, offered to pages as "plugin:process|exit" and
// "plugin:process|restart". Both run the exit clean-up first.
class ProcessService final : public Service {
 public:
  Result<void> initialise(App& app, const nlohmann::json& settings) override;
};

}  // namespace pellucora::shell
