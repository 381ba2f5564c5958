#include "app/services.h"

#include "base/names.h"

#include "deeplink/deep_link_intake.h"
#include "deeplink/deep_link_service.h"
#include "deeplink/single_instance_service.h"
#include "shell/services/dialog_service.h"
#include "shell/services/opener_service.h"
#include "shell/services/process_service.h"
#include "updates/updater_service.h"

namespace pellucora::app {
namespace {

// A later launch's command line, forwarded to this copy.
void on_second_launch(const shell::App& app, const std::vector<std::string>& arguments,
                      const std::string&) {
  if (auto* deep_links = app.service<deeplink::DeepLinkService>(names::deep_link_service)) {
    deep_links->check_command_line(arguments);
  }
  deeplink::scan_launch_args(app, arguments);
}

}  // namespace

void register_services(shell::Builder& builder) {
  builder.service(std::string(names::single_instance_service),
                  std::make_unique<deeplink::SingleInstanceService>(on_second_launch));
  builder.service(std::string(names::deep_link_service),
                  std::make_unique<deeplink::DeepLinkService>());
  builder.service(std::string(names::dialog_service), std::make_unique<shell::DialogService>());
  builder.service(std::string(names::process_service),
                  std::make_unique<shell::ProcessService>());
  builder.service(std::string(names::opener_service), std::make_unique<shell::OpenerService>());
  builder.service(std::string(names::updater_service),
                  std::make_unique<updates::UpdaterService>());
}

}  // namespace pellucora::app
