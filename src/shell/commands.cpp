#include "shell/commands.h"

namespace pellucora::shell {

void CommandRegistry::add(std::string identifier, CommandHandler handler) {
  std::lock_guard lock(mutex_);
  handlers_.insert_or_assign(std::move(identifier), std::move(handler));
}

void CommandRegistry::add_query(std::string identifier, CommandQuery query) {
  add(std::move(identifier),
      [query = std::move(query)](const App& app, const CommandCall& call, CommandReply reply) {
        reply(query(app, call));
      });
}

const CommandHandler* CommandRegistry::find(std::string_view identifier) const {
  std::lock_guard lock(mutex_);
  auto found = handlers_.find(identifier);
  return found == handlers_.end() ? nullptr : &found->second;
}

void CommandRegistry::clear() {
  std::map<std::string, CommandHandler, std::less<>> handlers;
  {
    std::lock_guard lock(mutex_);
    handlers.swap(handlers_);
  }
}

}  // namespace pellucora::shell
