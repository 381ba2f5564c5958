#include "navigation/navigation_hook.h"

#include "navigation/external_opening.h"
#include "navigation/navigation_decision.h"

namespace pellucora::navigation {

shell::NavigationHook make_navigation_hook(shell::App app, std::string allowed_origin) {
  return [app = std::move(app), allowed_origin = std::move(allowed_origin)](const url::Url& target) {
    return decide_navigation(target, allowed_origin,
                             [&app](const std::string& text) { open_external(app, text); });
  };
}

}  // namespace pellucora::navigation
