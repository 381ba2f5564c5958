#include "shell/services/process_service.h"

#include <climits>

#include "base/json_read.h"
#include "shell/app.h"
#include "shell/platform.h"
#include "shell/system.h"

namespace pellucora::shell {
namespace {

// Replaces this process with a fresh start of the same program and arguments.
Result<void> restart(const App& app) {
  auto executable = app.platform().executable_path();
  if (!executable) return std::unexpected(executable.error());
  std::vector<std::string> arguments = app.launch_args();
  if (arguments.empty()) arguments.push_back(executable->string());
  // The instance claim's descriptors are close-on-exec: the new image starts as the first copy.
  app.run_exit_cleanup();
  auto replaced = system::replace_process(*executable, arguments);
  return fail("cannot restart: " + replaced.error().message);
}

// The optional `code` argument; 0 when absent or null.
Result<int> exit_code(const nlohmann::json& args) {
  const nlohmann::json* code = json_read::find(args, "code");
  if (code == nullptr || code->is_null()) return 0;
  auto value = json_read::integer(args, "code");
  if (!value) return std::unexpected(value.error());
  if (*value < INT_MIN || *value > INT_MAX) {
    return fail(json_read::invalid_type("code", *code, "an integer that fits an exit status"));
  }
  return static_cast<int>(*value);
}

}  // namespace

Result<void> ProcessService::initialise(App& app, const nlohmann::json&) {
  app.commands().add("plugin:process|exit",
                     [](const App& caller, const CommandCall& call, CommandReply reply) {
                       auto status = exit_code(call.args);
                       if (!status) {
                         reply(std::unexpected(status.error()));
                         return;
                       }
                       caller.exit(*status);
                     });
  app.commands().add("plugin:process|restart",
                     [](const App& caller, const CommandCall&, CommandReply reply) {
                       reply(std::unexpected(restart(caller).error()));
                     });
  return {};
}

}  // namespace pellucora::shell
