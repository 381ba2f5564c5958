#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "base/result.h"
#include "shell/commands.h"
#include "shell/config.h"
#include "shell/event_bus.h"
#include "shell/window.h"
#include "shell/window_options.h"

namespace pellucora::shell {

class Desktop;
class Platform;
class Service;
struct AppCore;

// A handle to the running application; cheap to copy, usable from any thread
// unless a member says otherwise.
class App {
 public:
  explicit App(std::shared_ptr<AppCore> core);

  const Config& config() const;
  // The process's command-line arguments as recorded at start, program path first.
  const std::vector<std::string>& launch_args() const;

  // Managed state registered with the builder, found by type; null when absent.
  template <class T>
  const T* state() const {
    return static_cast<const T*>(find_state(typeid(T)));
  }

  // The service registered under `key`, or null.
  Service* service(std::string_view key) const;
  template <class S>
  S* service(std::string_view key) const {
    return dynamic_cast<S*>(service(key));
  }

  EventBus& events() const;
  // Host commands that pages may call through the command bridge.
  CommandRegistry& commands() const;

  // Main thread only.
  std::optional<Window> get_window(std::string_view label) const;
  std::vector<std::string> window_labels() const;
  Result<Window> create_window(WindowOptions options) const;

  // Runs `task` on a worker thread; the handle is not kept.
  void spawn(std::function<void()> task) const;
  // Runs `task` on the main thread, from any thread.
  void run_on_main_thread(std::function<void()> task) const;

  Platform& platform() const;
  // The display and engine; only once the application has been built.
  Desktop& desktop() const;

  // Adds a step to the exit clean-up. Steps run once, newest first.
  void on_exit(std::function<void()> step) const;
  // The exit clean-up that a normal exit and an update both run.
  void run_exit_cleanup() const;
  // Runs the exit clean-up and ends the process with `status`.
  [[noreturn]] void exit(int status) const;

  // Drops every window, listener, service and state value, and with them the
  // application handles they hold. Main thread, once the event loop is over.
  void shut_down() const;

 private:
  friend int run(App app);
  const void* find_state(std::type_index type) const;
  std::shared_ptr<AppCore> core_;
};

}  // namespace pellucora::shell
