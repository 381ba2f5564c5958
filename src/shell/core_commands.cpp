#include "shell/core_commands.h"

#include <cstdlib>
#include <filesystem>

#include "shell/path_commands.h"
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

Json size_json(const LogicalSize& size) { return {{"width", size.width}, {"height", size.height}}; }
Json point_json(const Point& point) { return {{"x", point.x}, {"y", point.y}}; }
Json monitor_json(const std::optional<Monitor>& monitor) {
  if (!monitor) return nullptr;
  return {{"name", monitor->name}, {"size", size_json(monitor->size)},
          {"position", point_json(monitor->position)}, {"scaleFactor", monitor->scale_factor}};
}

// The window a query is about: its `label` argument, else the caller's window.
Result<Window> target_window(const App& app, const CommandCall& call) {
  std::string label = call.args.value("label", call.window_label);
  auto window = app.get_window(label);
  if (!window) return fail("no window labelled \"" + label + "\"");
  return *window;
}

using Describe = std::function<Json(const WindowDescription&)>;

void add_description_query(const App& app, const std::string& command, Describe describe) {
  add_query(app, "plugin:window|" + command,
            [describe = std::move(describe)](const App& a, const CommandCall& call) -> Result<Json> {
              auto window = target_window(a, call);
              if (!window) return std::unexpected(window.error());
              auto description = window->describe();
              if (!description) return std::unexpected(description.error());
              return describe(*description);
            });
}

void register_window_queries(const App& app) {
  const std::pair<const char*, Describe> queries[] = {
      {"title", [](const WindowDescription& d) -> Json { return d.title; }},
      {"inner_size", [](const WindowDescription& d) { return size_json(d.inner_size); }},
      {"outer_size", [](const WindowDescription& d) { return size_json(d.outer_size); }},
      {"inner_position", [](const WindowDescription& d) { return point_json(d.inner_position); }},
      {"outer_position", [](const WindowDescription& d) { return point_json(d.outer_position); }},
      {"scale_factor", [](const WindowDescription& d) -> Json { return d.scale_factor; }},
      {"is_visible", [](const WindowDescription& d) -> Json { return d.visible; }},
      {"is_focused", [](const WindowDescription& d) -> Json { return d.focused; }},
      {"is_maximized", [](const WindowDescription& d) -> Json { return d.maximized; }},
      {"is_minimized", [](const WindowDescription& d) -> Json { return d.minimized; }},
      {"is_fullscreen", [](const WindowDescription& d) -> Json { return d.fullscreen; }},
      {"is_resizable", [](const WindowDescription& d) -> Json { return d.resizable; }},
      {"is_decorated", [](const WindowDescription& d) -> Json { return d.decorated; }},
      {"is_always_on_top", [](const WindowDescription& d) -> Json { return d.always_on_top; }},
      {"is_maximizable", [](const WindowDescription& d) -> Json { return d.resizable; }},
      {"is_minimizable", [](const WindowDescription&) -> Json { return true; }},
      {"is_closable", [](const WindowDescription&) -> Json { return true; }},
      {"is_enabled", [](const WindowDescription&) -> Json { return true; }},
      {"theme", [](const WindowDescription& d) -> Json { return d.theme; }},
  };
  for (const auto& [command, describe] : queries) add_description_query(app, command, describe);

  add_query(app, "plugin:window|current_monitor", [](const App& a, const CommandCall& call) -> Result<Json> {
    auto window = target_window(a, call);
    if (!window) return std::unexpected(window.error());
    auto monitor = window->current_monitor();
    if (!monitor) return std::unexpected(monitor.error());
    return monitor_json(*monitor);
  });
  add_query(app, "plugin:window|primary_monitor", [](const App& a, const CommandCall&) -> Result<Json> {
    return monitor_json(a.platform().primary_monitor());
  });
  add_query(app, "plugin:window|available_monitors", [](const App& a, const CommandCall&) -> Result<Json> {
    Json all = Json::array();
    for (const Monitor& monitor : a.platform().monitors()) all.push_back(monitor_json(monitor));
    return all;
  });
  add_query(app, "plugin:window|monitor_from_point", [](const App& a, const CommandCall& call) -> Result<Json> {
    double x = call.args.value("x", 0.0), y = call.args.value("y", 0.0);
    for (const Monitor& monitor : a.platform().monitors()) {
      if (x >= monitor.position.x && y >= monitor.position.y &&
          x < monitor.position.x + monitor.size.width && y < monitor.position.y + monitor.size.height) {
        return monitor_json(monitor);
      }
    }
    return Json(nullptr);
  });
  add_query(app, "plugin:window|cursor_position", [](const App& a, const CommandCall&) -> Result<Json> {
    return point_json(a.platform().cursor_position());
  });
  add_query(app, "plugin:window|internal_toggle_maximize", [](const App& a, const CommandCall& call) -> Result<Json> {
    auto window = target_window(a, call);
    if (!window) return std::unexpected(window.error());
    if (auto done = window->toggle_maximize(); !done) return std::unexpected(done.error());
    return Json(nullptr);
  });
  add_query(app, "plugin:webview|internal_toggle_devtools", [](const App& a, const CommandCall& call) -> Result<Json> {
    auto window = target_window(a, call);
    if (!window) return std::unexpected(window.error());
    if (auto done = window->toggle_devtools(); !done) return std::unexpected(done.error());
    return Json(nullptr);
  });
  add_query(app, "plugin:webview|webview_size", [](const App& a, const CommandCall& call) -> Result<Json> {
    auto window = target_window(a, call);
    if (!window) return std::unexpected(window.error());
    auto description = window->describe();
    if (!description) return std::unexpected(description.error());
    return size_json(description->inner_size);
  });
  add_query(app, "plugin:webview|webview_position", [](const App&, const CommandCall&) -> Result<Json> {
    // The view fills its window's client area.
    return point_json({});
  });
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
  register_path_commands(app);
}

}  // namespace pellucora::shell
