#include "platform/linux/gtk/navigation_filters.h"

#include "platform/linux/gtk/navigation_rules.h"

namespace pellucora::platform::linux_os {
namespace {

struct Saving {
  NavigationFilters* filters;
  std::string origin;
};

}  // namespace

NavigationFilters::NavigationFilters(const std::filesystem::path& folder)
    : store_(webkit_user_content_filter_store_new(folder.c_str())) {}

NavigationFilters::Filter NavigationFilters::compiled(const std::string& origin) const {
  auto found = compiled_.find(origin);
  return found == compiled_.end() ? nullptr : found->second.get();
}

void NavigationFilters::with_filter(const std::string& origin,
                                    std::function<void(Result<Filter>)> ready) {
  if (Filter filter = compiled(origin)) {
    ready(filter);
    return;
  }
  auto& waiting = waiting_[origin];
  waiting.push_back(std::move(ready));
  if (waiting.size() > 1) return;
  std::string rules = top_level_navigation_rules(origin);
  Handle<GBytes*, g_bytes_unref> source(g_bytes_new(rules.data(), rules.size()));
  std::string identifier = "top-level-navigation-" + std::to_string(++saved_);
  webkit_user_content_filter_store_save(store_.get(), identifier.c_str(), source.get(), nullptr,
                                        &NavigationFilters::on_saved,
                                        new Saving{this, origin});
}

void NavigationFilters::on_saved(GObject* store, GAsyncResult* result, gpointer data) {
  auto* saving = static_cast<Saving*>(data);
  NavigationFilters& self = *saving->filters;
  std::string origin = std::move(saving->origin);
  delete saving;
  GError* raw = nullptr;
  Filter filter = webkit_user_content_filter_store_save_finish(
      WEBKIT_USER_CONTENT_FILTER_STORE(store), result, &raw);
  Handle<GError*, g_error_free> error(raw);
  auto waiting = std::move(self.waiting_[origin]);
  self.waiting_.erase(origin);
  if (filter) self.compiled_.emplace(origin, filter);
  for (auto& ready : waiting) {
    if (filter) {
      ready(filter);
    } else {
      ready(fail(error ? error.get()->message : "unknown error"));
    }
  }
}

}  // namespace pellucora::platform::linux_os
