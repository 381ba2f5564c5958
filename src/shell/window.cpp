#include "shell/window.h"

#include <type_traits>

#include "shell/platform.h"

namespace pellucora::shell {

Window::Window(std::string label, std::weak_ptr<PlatformWindow> window)
    : label_(std::move(label)), window_(std::move(window)) {}

template <class Operation>
auto Window::with_window(Operation operation) const
    -> Result<decltype(operation(std::declval<PlatformWindow&>()))> {
  auto window = window_.lock();
  if (!window) return fail("the window has been closed");
  if constexpr (std::is_void_v<decltype(operation(*window))>) {
    operation(*window);
    return {};
  } else {
    return operation(*window);
  }
}

Result<void> Window::show() const {
  return with_window([](PlatformWindow& window) { window.show(); });
}

Result<void> Window::focus() const {
  return with_window([](PlatformWindow& window) { window.focus(); });
}

Result<void> Window::evaluate_script(const std::string& script) const {
  auto evaluated = with_window([&](PlatformWindow& window) { return window.evaluate_script(script); });
  if (!evaluated) return std::unexpected(evaluated.error());
  return *evaluated;
}

Result<std::string> Window::current_url() const {
  return with_window([](PlatformWindow& window) { return window.current_url(); });
}

Result<WindowDescription> Window::describe() const {
  return with_window([](PlatformWindow& window) { return window.describe(); });
}

Result<std::optional<Monitor>> Window::current_monitor() const {
  return with_window([](PlatformWindow& window) { return window.current_monitor(); });
}

Result<void> Window::toggle_maximize() const {
  return with_window([](PlatformWindow& window) { window.toggle_maximize(); });
}

Result<void> Window::toggle_devtools() const {
  return with_window([](PlatformWindow& window) { window.toggle_devtools(); });
}

}  // namespace pellucora::shell
