#include "shell/services/process_service.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "shell/app.h"
#include "shell/platform.h"

namespace pellucora::shell {
namespace {

// Replaces this process with a fresh start of the same program and arguments.
Result<void> restart(const App& app) {
  auto executable = app.platform().executable_path();
  if (!executable) return std::unexpected(executable.error());
  std::vector<std::string> arguments = app.launch_args();
  if (arguments.empty()) arguments.push_back(executable->string());
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  // The instance claim is released first, so the new image starts as the
  // first copy; its descriptors are close-on-exec.
  app.run_exit_cleanup();
  ::execv(executable->c_str(), argv.data());
  return fail(std::string("cannot restart: ") + std::strerror(errno));
}

}  // namespace

Result<void> ProcessService::initialise(App& app, const nlohmann::json&) {
  app.commands().add("plugin:process|exit",
                     [](const App& caller, const CommandCall& call, CommandReply reply) {
                       auto code = call.args.find("code");
                       int status = 0;
                       if (code != call.args.end() && !code->is_null()) {
                         if (!code->is_number_integer() || *code < INT_MIN || *code > INT_MAX) {
                           reply(fail("`code` must be an integer"));
                           return;
                         }
                         status = code->get<int>();
                       }
                       caller.exit(status);
                     });
  app.commands().add("plugin:process|restart",
                     [](const App& caller, const CommandCall&, CommandReply reply) {
                       reply(std::unexpected(restart(caller).error()));
                     });
  return {};
}

}  // namespace pellucora::shell
