#pragma once

#include <string_view>

#include "shell/service.h"

namespace pellucora::shell {

// Native message dialogs, offered to pages as "plugin:dialog|message"; its
// page script routes window.alert and window.confirm there.
class DialogService final : public Service {
 public:
  Result<void> initialise(App& app, const nlohmann::json& settings) override;
  std::vector<std::string> page_scripts() const override;
};

}  // namespace pellucora::shell
