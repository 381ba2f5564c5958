#include "shell/window.h"

#include "shell/platform.h"

namespace pellucora::shell {
namespace {

constexpr const char* window_closed = "the window has been closed";

}  // namespace

Window::Window(std::string label, std::weak_ptr<PlatformWindow> window)
    : label_(std::move(label)), window_(std::move(window)) {}

Result<void> Window::show() const {
  auto window = window_.lock();
  if (!window) return fail(window_closed);
  window->show();
  return {};
}

Result<void> Window::focus() const {
  auto window = window_.lock();
  if (!window) return fail(window_closed);
  window->focus();
  return {};
}

Result<void> Window::evaluate_script(const std::string& script) const {
  auto window = window_.lock();
  if (!window) return fail(window_closed);
  return window->evaluate_script(script);
}

Result<std::string> Window::current_url() const {
  auto window = window_.lock();
  if (!window) return fail(window_closed);
  return window->current_url();
}

Result<WindowDescription> Window::describe() const {
  auto window = window_.lock();
  if (!window) return fail(window_closed);
  return window->describe();
}

Result<std::optional<Monitor>> Window::current_monitor() const {
  auto window = window_.lock();
  if (!window) return fail(window_closed);
  return window->current_monitor();
}

Result<void> Window::toggle_maximize() const {
  auto window = window_.lock();
  if (!window) return fail(window_closed);
  window->toggle_maximize();
  return {};
}

Result<void> Window::toggle_devtools() const {
  auto window = window_.lock();
  if (!window) return fail(window_closed);
  window->toggle_devtools();
  return {};
}

}  // namespace pellucora::shell
