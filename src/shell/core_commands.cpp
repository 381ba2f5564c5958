#include "shell/core_commands.h"

#include <cstdlib>
#include <filesystem>

#include "shell/platform.h"

namespace pellucora::shell {
namespace {

using Json = nlohmann::json;

// A command that answers at once from the call's arguments.
using Query = std::function<Result<Json>(const App& app, const CommandCall& call)>;

void add_query(const App& app, std::string identifier, Query query) {
  app.commands().add(std::move(identifier),
                     [query = std::move(query)](const App& caller, const CommandCall& call,
                                                CommandReply reply) { reply(query(caller, call)); });
}

Result<std::string> text_argument(const CommandCall& call, const char* name) {
  auto found = call.args.find(name);
  if (found == call.args.end() || !found->is_string()) {
    return fail(std::string("`") + name + "` must be a string");
  }
  return found->get<std::string>();
}

void register_app_queries(const App& app) {
  add_query(app, "plugin:app|name",
            [](const App& a, const CommandCall&) -> Result<Json> { return a.config().package.name; });
  add_query(app, "plugin:app|version", [](const App& a, const CommandCall&) -> Result<Json> {
    return a.config().package.version;
  });
  add_query(app, "plugin:app|identifier", [](const App& a, const CommandCall&) -> Result<Json> {
    return a.config().identity.identifier;
  });
  add_query(app, "plugin:app|shell_version", [](const App& a, const CommandCall&) -> Result<Json> {
    return a.config().identity.version;
  });
  add_query(app, "plugin:app|bundle_type", [](const App& a, const CommandCall&) -> Result<Json> {
    if (a.config().bundle_type.empty()) return Json(nullptr);
    return a.config().bundle_type;
  });
  add_query(app, "plugin:app|supports_multiple_windows",
            [](const App&, const CommandCall&) -> Result<Json> { return true; });
}

// Page events: a listener delivers each event to the page that asked, by
// calling window.__pellucoraEvents.dispatch(handler, {event, id, payload}).
void register_event_commands(const App& app) {
  add_query(app, "plugin:event|emit", [](const App& a, const CommandCall& call) -> Result<Json> {
    auto event = text_argument(call, "event");
    if (!event) return std::unexpected(event.error());
    a.events().emit(*event, call.args.value("payload", Json(nullptr)).dump());
    return Json(nullptr);
  });
  add_query(app, "plugin:event|emit_to", [](const App& a, const CommandCall& call) -> Result<Json> {
    auto event = text_argument(call, "event");
    if (!event) return std::unexpected(event.error());
    a.events().emit(*event, call.args.value("payload", Json(nullptr)).dump());
    return Json(nullptr);
  });
  add_query(app, "plugin:event|listen", [](const App& a, const CommandCall& call) -> Result<Json> {
    auto event = text_argument(call, "event");
    if (!event) return std::unexpected(event.error());
    auto handler = call.args.find("handler");
    if (handler == call.args.end() || !handler->is_number_integer()) {
      return fail("`handler` must be an integer");
    }
    auto id = std::make_shared<EventBus::ListenerId>(0);
    std::string label = call.window_label;
    App target = a;
    *id = a.events().listen(*event, [target, label, event = *event, handler = handler->get<long long>(),
                                     id](std::string_view payload) {
      Json data = {{"event", event}, {"id", *id},
                   {"payload", Json::parse(payload, nullptr, false)}};
      if (data["payload"].is_discarded()) data["payload"] = std::string(payload);
      std::string script = "window.__pellucoraEvents && window.__pellucoraEvents.dispatch(" +
                           std::to_string(handler) + "," + data.dump(-1, ' ', true) + ")";
      target.run_on_main_thread([target, label, script] {
        if (auto window = target.get_window(label)) (void)window->evaluate_script(script);
      });
    });
    return *id;
  });
  add_query(app, "plugin:event|unlisten", [](const App& a, const CommandCall& call) -> Result<Json> {
    auto id = call.args.find("eventId");
    if (id == call.args.end() || !id->is_number_unsigned()) return fail("`eventId` must be an integer");
    a.events().unlisten(id->get<EventBus::ListenerId>());
    return Json(nullptr);
  });
}

void register_window_queries(const App& app) {
  add_query(app, "plugin:window|get_all_windows",
            [](const App& a, const CommandCall&) -> Result<Json> { return a.window_labels(); });
  add_query(app, "plugin:webview|get_all_webviews",
            [](const App& a, const CommandCall&) -> Result<Json> {
              Json views = Json::array();
              for (const std::string& label : a.window_labels()) {
                views.push_back({{"windowLabel", label}, {"label", label}});
              }
              return views;
            });
}

}  // namespace

void register_core_commands(const App& app) {
  register_app_queries(app);
  register_event_commands(app);
  register_window_queries(app);
}

}  // namespace pellucora::shell
