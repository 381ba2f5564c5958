#include "app/settings_thread.h"

#include <exception>
#include <optional>

#include "shell/system.h"

namespace pellucora::app {

std::variant<shell::Config, ThreadNotStarted, MaterialiseFailed> materialise_on_settings_thread(
    const std::function<shell::Config()>& materialise, std::size_t stack_size) {
  std::optional<shell::Config> config;
  std::string failure;
  auto started = shell::system::run_on_thread_with_stack(stack_size, [&] {
    try {
      config = materialise();
    } catch (const std::exception& error) {
      failure = error.what();
    } catch (...) {
      failure = "unknown error";
    }
  });
  if (!started) return ThreadNotStarted{};
  if (!config) return MaterialiseFailed{"creating the built-in settings failed: " + failure};
  return std::move(*config);
}

}  // namespace pellucora::app
