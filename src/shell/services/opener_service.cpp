#include "shell/services/opener_service.h"

#include "resources/opener_page_script_js.h"
#include "shell/platform.h"

namespace pellucora::shell {

Result<void> OpenerService::initialise(App& app, const nlohmann::json&) {
  app_ = app;
  return {};
}

std::vector<std::string> OpenerService::page_scripts() const {
  return {std::string(resources::opener_page_script_js)};
}

Result<void> OpenerService::open_url(const std::string& url) const {
  if (!app_) return fail("the opener service has not been initialised");
  return app_->desktop().open_with_default_handler(url);
}

}  // namespace pellucora::shell
