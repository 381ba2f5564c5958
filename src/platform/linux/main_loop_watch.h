#pragma once

#include <glib-unix.h>

namespace pellucora::platform::linux_os {

// Watches on the GLib main loop that the desktop runs, for the first copy's single-instance
// endpoint. GLib is loaded on the first watch, so that a later launch, which never watches
// anything, does not load it (nor what it pulls in); the desktop module later links the same
// library. Both return 0 / do nothing when GLib cannot be loaded.
guint add_fd_watch(int fd, GIOCondition condition, GUnixFDSourceFunc function, gpointer data);
void remove_watch(guint source);

}  // namespace pellucora::platform::linux_os
