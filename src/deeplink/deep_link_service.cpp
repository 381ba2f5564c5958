/*
 * Reads the configured deep-link schemes, serves the current link to the page, and announces a
 * link given on the command line. initialise parses the settings, stores the schemes and the app,
 * and registers the "plugin:deep-link|get_current" command. It then runs check_command_line, which
 * needs both the schemes and the app already stored. check_command_line writes current_ and the
 * command reads it, both under mutex_.
 */
#include "deeplink/deep_link_service.h"

#include <algorithm>

#include "base/json_read.h"
#include "deeplink/deep_link_intake.h"
#include "url/url.h"

namespace pellucora::deeplink {
namespace {

// Appends rather than replaces, so a list of protocol objects concatenates their schemes. A
// protocol that is not an object is reported under the name "desktop".
Result<void> read_protocol(const nlohmann::json& protocol, std::vector<std::string>& schemes) {
  if (!protocol.is_object()) return fail(json_read::invalid_type("desktop", protocol, "an object"));
  auto read = json_read::string_list_member(protocol, "schemes");
  if (!read) return std::unexpected(read.error());
  schemes.insert(schemes.end(), read->begin(), read->end());
  return {};
}

}  // namespace

Result<std::vector<std::string>> read_deep_link_settings(const nlohmann::json& settings) {
  std::vector<std::string> schemes;
  // Null settings, or a missing or null "desktop", mean no schemes rather than an error.
  if (settings.is_null()) return schemes;
  if (!settings.is_object()) return fail(json_read::invalid_type("deep-link", settings, "an object"));
  auto desktop = settings.find("desktop");
  if (desktop == settings.end() || desktop->is_null()) return schemes;
  if (desktop->is_array()) {
    for (const nlohmann::json& protocol : *desktop) {
      // The first bad protocol object fails the whole settings, and the schemes read before it are
      // discarded.
      if (auto read = read_protocol(protocol, schemes); !read) return std::unexpected(read.error());
    }
  } else if (auto read = read_protocol(*desktop, schemes); !read) {
    return std::unexpected(read.error());
  }
  return schemes;
}

Result<void> DeepLinkService::initialise(shell::App& app, const nlohmann::json& settings) {
  auto schemes = read_deep_link_settings(settings);
  if (!schemes) return std::unexpected(schemes.error());
  schemes_ = std::move(*schemes);
  app_ = app;
  app.commands().add("plugin:deep-link|get_current",
                     [this](const shell::App&, const shell::CommandCall&, shell::CommandReply reply) {
                       std::vector<std::string> links = current();
                       // An empty current link answers JSON null rather than an empty array.
                       reply(links.empty() ? nlohmann::json(nullptr) : nlohmann::json(links));
                     });
  check_command_line(app.launch_args());
  return {};
}

void DeepLinkService::check_command_line(const std::vector<std::string>& arguments) {
  // Requires exactly the program path plus one argument. Until initialise has stored the app, this
  // does nothing.
  if (arguments.size() != 2 || !app_) return;
  auto link = url::parse(arguments[1]);
  if (!link) return;
  // Schemes match by exact string comparison against the configured list.
  if (std::find(schemes_.begin(), schemes_.end(), link->scheme()) == schemes_.end()) return;
  {
    std::lock_guard lock(mutex_);
    current_ = {link->href()};
  }
  nlohmann::json payload = nlohmann::json::array({link->href()});
  app_->events().emit(new_url_event, payload.dump());
}

std::vector<std::string> DeepLinkService::current() const {
  std::lock_guard lock(mutex_);
  return current_;
}

}  // namespace pellucora::deeplink
