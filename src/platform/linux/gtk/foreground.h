#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>

namespace pellucora::platform::linux_os {

// Brings windows to the front. While the hand-over of a later launch is handled, it does so for
// that launch, so that a window manager that prevents focus stealing lets the window come
// forward: with the launch's activation token or startup id, else with the time of the
// hand-over, as the launch itself was the user's latest action.
class Foreground {
 public:
  void act_for_later_launch(const std::string& activation_token, const std::function<void()>& work);
  void present(GtkWindow* window) const;

 private:
  std::optional<std::string> later_launch_token_;
};

}  // namespace pellucora::platform::linux_os
