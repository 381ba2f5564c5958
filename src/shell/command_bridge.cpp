#include "shell/command_bridge.h"

#include "shell/permission_check.h"
#include "shell/platform.h"

namespace pellucora::shell {

void dispatch_page_call(const App& app, const CallOrigin& origin, std::string_view message,
                        CommandReply reply) {
  nlohmann::json parsed = nlohmann::json::parse(message, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) {
    reply(fail("malformed command message: expected a JSON object"));
    return;
  }
  auto command = parsed.find("cmd");
  if (command == parsed.end() || !command->is_string() || command->get_ref<const std::string&>().empty()) {
    reply(fail("malformed command message: `cmd` must be a non-empty string"));
    return;
  }
  nlohmann::json args = parsed.value("args", nlohmann::json::object());
  if (!args.is_object()) {
    reply(fail("malformed command message: `args` must be an object"));
    return;
  }

  const std::string& identifier = command->get_ref<const std::string&>();
  auto grants = check_permission(app.config().permissions, app.platform().local_content_origin(),
                                 {identifier, origin.window_label, origin.view_label, origin.page_url});
  if (!grants) {
    reply(std::unexpected(grants.error()));
    return;
  }
  const CommandHandler* handler = app.commands().find(identifier);
  if (!handler) {
    // A granted command of a feature this program does not have.
    reply(fail(grants->empty() ? not_found_message(identifier) : not_available_message(identifier)));
    return;
  }
  CommandCall call{identifier, origin.window_label, origin.view_label, origin.page_url,
                   std::move(args), std::move(*grants)};
  (*handler)(app, call, std::move(reply));
}

}  // namespace pellucora::shell
