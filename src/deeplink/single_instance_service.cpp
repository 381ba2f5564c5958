#include "deeplink/single_instance_service.h"

#include "deeplink/handoff_codec.h"
#include "shell/system.h"

namespace pellucora::deeplink {

SingleInstanceService::SingleInstanceService(SecondLaunchHandler on_second_launch)
    : on_second_launch_(std::move(on_second_launch)) {}

Result<void> SingleInstanceService::initialise(shell::App& app, const nlohmann::json&) {
  const std::string& app_id = app.config().identity.identifier;
  auto receiver = [app, handler = on_second_launch_](const shell::HandoffMessage& message) {
    auto launch = decode_handoff(message.tag, message.payload);
    if (launch && handler) handler(app, launch->arguments, launch->working_directory);
  };
  claim_ = app.platform().claim_single_instance(app_id, std::move(receiver));
  if (!claim_) {
    app.platform().send_to_running_instance(
        app_id,
        {handoff_tag, encode_handoff(shell::system::working_directory(), app.launch_args()), {}});
    app.exit(0);
  }
  // Held until the process ends, and only ever touched on the main thread: it is not part of
  // the exit clean-up, which an update runs on its worker and which a failed installer start
  // outlives.
  return {};
}

}  // namespace pellucora::deeplink
