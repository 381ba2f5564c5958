#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "shell/permissions.h"

namespace pellucora::shell {

class App;

// One call from a page, as the command bridge hands it to a command.
struct CommandCall {
  std::string identifier;
  std::string window_label;
  std::string view_label;
  std::string page_url;
  nlohmann::json args;
  std::vector<Grant> grants;
};

// Settles the page's promise: a value resolves it, an error rejects it with
// the error's message. Called once, on the main thread.
using CommandReply = std::function<void(Result<nlohmann::json>)>;
using CommandHandler =
    std::function<void(const App& app, const CommandCall& call, CommandReply reply)>;
// A command that answers at once from the call.
using CommandQuery = std::function<Result<nlohmann::json>(const App& app, const CommandCall& call)>;

// Host commands by identifier.
class CommandRegistry {
 public:
  void add(std::string identifier, CommandHandler handler);
  void add_query(std::string identifier, CommandQuery query);
  // Null when no command has that identifier.
  const CommandHandler* find(std::string_view identifier) const;
  void clear();

 private:
  mutable std::mutex mutex_;
  std::map<std::string, CommandHandler, std::less<>> handlers_;
};

}  // namespace pellucora::shell
