/*
 * Opens a URL outside the program through the registered opener service. A missing service and a
 * refused open both become one diagnostic line that names the URL and the reason.
 */
#include "navigation/external_opening.h"

#include "base/diagnostic.h"
#include "base/names.h"
#include "shell/services/opener_service.h"

namespace pellucora::navigation {

void open_external(const shell::App& app, const std::string& url_text) {
  auto* opener = app.service<shell::OpenerService>(names::opener_service);
  Result<void> opened = opener ? opener->open_url(url_text)
                               : Result<void>(fail("the opener service is not registered"));
  if (!opened) {
    write_diagnostic(std::string(open_failed_line) + url_text + ": " + opened.error().message);
  }
}

}  // namespace pellucora::navigation
