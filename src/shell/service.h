#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace pellucora::shell {

class App;

// A service registered with the builder under a key. Services are initialised
// once, in registration order, while the application is built.
class Service {
 public:
  virtual ~Service() = default;
  // `settings` is the service's entry of the service settings map, or null.
  // An error makes the build fail.
  virtual Result<void> initialise(App& app, const nlohmann::json& settings) = 0;
  // Scripts the service adds to every top-level document of every window.
  virtual std::vector<std::string> page_scripts() const { return {}; }
};

}  // namespace pellucora::shell
