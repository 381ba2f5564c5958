#include "platform/linux/main_loop_watch.h"

#include <dlfcn.h>

namespace pellucora::platform::linux_os {
namespace {

constexpr const char* glib_library = "libglib-2.0.so.0";

struct GLibWatches {
  decltype(&g_unix_fd_add) add = nullptr;
  decltype(&g_source_remove) remove = nullptr;
};

template <class Function>
Function symbol(void* library, const char* name) {
  return reinterpret_cast<Function>(dlsym(library, name));
}

const GLibWatches& glib() {
  static const GLibWatches loaded = [] {
    GLibWatches found;
    // Kept for the life of the process, like the desktop that runs its loop.
    void* library = dlopen(glib_library, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return found;
    found.add = symbol<decltype(&g_unix_fd_add)>(library, "g_unix_fd_add");
    found.remove = symbol<decltype(&g_source_remove)>(library, "g_source_remove");
    return found;
  }();
  return loaded;
}

}  // namespace

guint add_fd_watch(int fd, GIOCondition condition, GUnixFDSourceFunc function, gpointer data) {
  const GLibWatches& watches = glib();
  return watches.add ? watches.add(fd, condition, function, data) : 0;
}

void remove_watch(guint source) {
  const GLibWatches& watches = glib();
  if (watches.remove && source != 0) watches.remove(source);
}

}  // namespace pellucora::platform::linux_os
