#include "platform/linux/gtk/foreground.h"

#include <gdk/gdk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include <utility>

#include "platform/linux/startup_id.h"

namespace pellucora::platform::linux_os {

void Foreground::act_for_later_launch(const std::string& activation_token,
                                      const std::function<void()>& work) {
  auto outer = std::exchange(later_launch_token_, activation_token);
  work();
  later_launch_token_ = std::move(outer);
}

void Foreground::present(GtkWindow* window) const {
  if (!later_launch_token_) {
    gtk_window_present(window);
    return;
  }
  guint32 time = GDK_CURRENT_TIME;
  if (!later_launch_token_->empty()) {
    // The documented way to pass focus on from another process: X11 takes the user time and
    // ends the launch's startup notification, Wayland activates with the token.
    gtk_window_set_startup_id(window, later_launch_token_->c_str());
    time = startup_id_time(*later_launch_token_).value_or(GDK_CURRENT_TIME);
  }
#ifdef GDK_WINDOWING_X11
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
  if (time == GDK_CURRENT_TIME && surface && GDK_IS_X11_WINDOW(surface)) {
    time = gdk_x11_get_server_time(surface);
  }
#endif
  gtk_window_present_with_time(window, time);
}

}  // namespace pellucora::platform::linux_os
