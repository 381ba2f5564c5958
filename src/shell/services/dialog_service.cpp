#include "shell/services/dialog_service.h"

#include "base/json_read.h"
#include "resources/dialog_page_script_js.h"
#include "shell/app.h"
#include "shell/platform.h"

namespace pellucora::shell {
namespace {

Result<MessageDialog> read_message(const nlohmann::json& args) {
  MessageDialog dialog;
  auto text = [&](const char* key, std::string& into) -> Result<void> {
    auto read = json_read::optional_string(args, key);
    if (!read) return std::unexpected(read.error());
    if (*read) into = std::move(**read);
    return {};
  };
  for (auto [key, field] : {std::pair{"message", &dialog.message}, std::pair{"title", &dialog.title},
                            std::pair{"kind", &dialog.kind}, std::pair{"buttons", &dialog.buttons}}) {
    if (auto read = text(key, *field); !read) return std::unexpected(read.error());
  }
  return dialog;
}

}  // namespace

Result<void> DialogService::initialise(App& app, const nlohmann::json&) {
  app.commands().add("plugin:dialog|message",
                     [](const App& caller, const CommandCall& call, CommandReply reply) {
                       auto dialog = read_message(call.args);
                       if (!dialog) {
                         reply(std::unexpected(dialog.error()));
                         return;
                       }
                       caller.desktop().show_message_dialog(
                           *dialog, [reply](std::string answer) { reply(nlohmann::json(answer)); });
                     });
  return {};
}

std::vector<std::string> DialogService::page_scripts() const {
  return {std::string(resources::dialog_page_script_js)};
}

}  // namespace pellucora::shell
