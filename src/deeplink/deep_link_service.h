#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/app.h"
#include "shell/service.h"

namespace pellucora::deeplink {

// The schemes of the deep-link settings: {"desktop": {"schemes": [...]}}, a list of such
// protocol objects under "desktop", or null.
[[nodiscard]] Result<std::vector<std::string>> read_deep_link_settings(
    const nlohmann::json& settings);

// Keeps the most recent deep link given on a command line and announces each
// new one with the event "deep-link://new-url".
class DeepLinkService final : public shell::Service {
 public:
  // Reads {"desktop": {"schemes": [...]}} (or a list of such protocol
  // objects), then checks the process's own command line.
  Result<void> initialise(shell::App& app, const nlohmann::json& settings) override;

  // When exactly one argument follows the program path and it is a URL of a
  // configured scheme: it becomes the current link and the event is emitted
  // (listeners run before this returns). Otherwise nothing happens.
  void check_command_line(const std::vector<std::string>& arguments);

  // The current link, as a list of serialised URLs (empty when none).
  std::vector<std::string> current() const;
  const std::vector<std::string>& schemes() const { return schemes_; }

 private:
  std::optional<shell::App> app_;
  std::vector<std::string> schemes_;
  mutable std::mutex mutex_;
  std::vector<std::string> current_;
};

}  // namespace pellucora::deeplink
