#pragma once

#include <webkit2/webkit2.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/handle.h"
#include "base/result.h"
#include "platform/linux/gtk/gobject.h"

namespace pellucora::platform::linux_os {

// The compiled top-level navigation rules (navigation_rules.h), one set per navigation origin,
// kept for the life of the desktop. WebKit compiles them asynchronously into `folder`.
class NavigationFilters {
 public:
  using Filter = WebKitUserContentFilter*;
  explicit NavigationFilters(const std::filesystem::path& folder);

  // Calls `ready` on the main thread with the rules for `origin`, at once when they are
  // compiled already.
  void with_filter(const std::string& origin, std::function<void(Result<Filter>)> ready);
  // The rules for `origin` when they are compiled, else null.
  Filter compiled(const std::string& origin) const;

 private:
  static void on_saved(GObject* store, GAsyncResult* result, gpointer data);

  GObjectPtr<WebKitUserContentFilterStore> store_;
  std::map<std::string, Handle<Filter, webkit_user_content_filter_unref>> compiled_;
  std::map<std::string, std::vector<std::function<void(Result<Filter>)>>> waiting_;
  int saved_ = 0;
};

}  // namespace pellucora::platform::linux_os
