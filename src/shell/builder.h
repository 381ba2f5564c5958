#pragma once

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "base/result.h"
#include "shell/app.h"
#include "shell/config.h"

namespace pellucora::shell {

class Platform;
class Service;

using SetupHook = std::function<Result<void>(App& app)>;

// Assembles an application: services by key, managed state by type and the
// setup hook, then builds it from the settings.
class Builder {
 public:
  explicit Builder(std::unique_ptr<Platform> platform);
  ~Builder();
  Builder(Builder&&) noexcept;
  Builder& operator=(Builder&&) noexcept;

  Builder& service(std::string key, std::unique_ptr<Service> service);

  template <class T>
  Builder& manage(T value) {
    return manage_any(typeid(T), std::make_shared<T>(std::move(value)));
  }

  Builder& setup(SetupHook hook);

  // Initialises the shell's core, then the services in registration order,
  // each with its entry of `config.plugins` (or null).
  Result<App> build(Config config) &&;

 private:
  Builder& manage_any(std::type_index type, std::shared_ptr<const void> value);

  std::shared_ptr<AppCore> core_;
};

// Runs the event loop until the last window closes; the setup hook runs once
// when the loop is ready. Returns the exit status: 0 after the last window
// closed, 1 when the setup hook failed (after its line was written).
int run(App app);

// `run`, then the exit clean-up, then the end of the process.
[[noreturn]] void run_and_exit(App app);

}  // namespace pellucora::shell
