#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "shell/app.h"
#include "shell/service.h"

namespace pellucora::shell {

// Opens URLs with the desktop's default application for their scheme.
class OpenerService final : public Service {
 public:
  Result<void> initialise(App& app, const nlohmann::json& settings) override;
  std::vector<std::string> page_scripts() const override;

  // Hands `url` unchanged to the default handler; main thread only.
  Result<void> open_url(const std::string& url) const;

 private:
  std::optional<App> app_;
};

}  // namespace pellucora::shell
