#include "deeplink/single_instance_service.h"

#include <unistd.h>

#include <climits>

#include "deeplink/handoff_codec.h"

namespace pellucora::deeplink {
namespace {

std::string working_directory() {
  std::string buffer(PATH_MAX, '\0');
  if (::getcwd(buffer.data(), buffer.size()) == nullptr) return {};
  buffer.resize(buffer.find('\0'));
  return buffer;
}

}  // namespace

SingleInstanceService::SingleInstanceService(SecondLaunchHandler on_second_launch)
    : on_second_launch_(std::move(on_second_launch)),
      claim_(std::make_shared<std::unique_ptr<shell::InstanceClaim>>()) {}

Result<void> SingleInstanceService::initialise(shell::App& app, const nlohmann::json&) {
  const std::string& app_id = app.config().identity.identifier;
  auto receiver = [app, handler = on_second_launch_](const shell::HandoffMessage& message) {
    auto launch = decode_handoff(message.tag, message.payload);
    if (launch && handler) handler(app, launch->arguments, launch->working_directory);
  };
  *claim_ = app.platform().claim_single_instance(app_id, std::move(receiver));
  if (!*claim_) {
    app.platform().send_to_running_instance(
        app_id, {handoff_tag, encode_handoff(working_directory(), app.launch_args())});
    app.exit(0);
  }
  // Held for the life of the process, released by the exit clean-up.
  app.on_exit([claim = claim_] { claim->reset(); });
  return {};
}

}  // namespace pellucora::deeplink
