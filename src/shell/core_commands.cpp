#include "shell/core_commands.h"

#include "base/json_read.h"
#include "shell/path_commands.h"
#include "shell/platform.h"

namespace pellucora::shell {
namespace {

using Json = nlohmann::json;

void register_app_queries(const App& app) {
  app.commands().add_query("plugin:app|name",
            [](const App& a, const CommandCall&) -> Result<Json> { return a.config().package.name; });
  app.commands().add_query("plugin:app|version", [](const App& a, const CommandCall&) -> Result<Json> {
    return a.config().package.version;
  });
  app.commands().add_query("plugin:app|identifier", [](const App& a, const CommandCall&) -> Result<Json> {
    return a.config().identity.identifier;
  });
  app.commands().add_query("plugin:app|shell_version", [](const App& a, const CommandCall&) -> Result<Json> {
    return a.config().identity.version;
  });
  app.commands().add_query("plugin:app|bundle_type", [](const App& a, const CommandCall&) -> Result<Json> {
    if (a.config().bundle_type.empty()) return Json(nullptr);
    return a.config().bundle_type;
  });
  app.commands().add_query("plugin:app|supports_multiple_windows",
            [](const App&, const CommandCall&) -> Result<Json> { return true; });
}

// The `target` of an event call: a window label, given as a text or as {kind, label}; none
// (every target) when absent or of kind "Any".
Result<std::optional<std::string>> event_target(const Json& args) {
  const Json* target = json_read::find(args, "target");
  if (target == nullptr || target->is_null()) return std::optional<std::string>();
  if (target->is_string()) return std::optional<std::string>(target->get<std::string>());
  auto kind = json_read::optional_string(*target, "kind");
  if (!target->is_object() || !kind) {
    return fail(json_read::invalid_type("target", *target, "a window label or {kind, label}"));
  }
  if (*kind == "Any") return std::optional<std::string>();
  auto label = json_read::string(*target, "label");
  if (!label) return std::unexpected(label.error());
  return std::optional<std::string>(std::move(*label));
}

// Page events: a listener delivers each event to the page that asked, by
// calling window.__pellucoraEvents.dispatch(handler, {event, id, payload}).
void register_event_commands(const App& app) {
  app.commands().add_query("plugin:event|emit", [](const App& a, const CommandCall& call) -> Result<Json> {
    auto event = json_read::string(call.args, "event");
    if (!event) return std::unexpected(event.error());
    a.events().emit(*event, call.args.value("payload", Json(nullptr)).dump());
    return Json(nullptr);
  });
  app.commands().add_query("plugin:event|emit_to", [](const App& a, const CommandCall& call) -> Result<Json> {
    auto target = event_target(call.args);
    if (!target) return std::unexpected(target.error());
    auto event = json_read::string(call.args, "event");
    if (!event) return std::unexpected(event.error());
    std::string payload = call.args.value("payload", Json(nullptr)).dump();
    if (*target) {
      a.events().emit_to(**target, *event, payload);
    } else {
      a.events().emit(*event, payload);
    }
    return Json(nullptr);
  });
  app.commands().add_query("plugin:event|listen", [](const App& a, const CommandCall& call) -> Result<Json> {
    auto event = json_read::string(call.args, "event");
    if (!event) return std::unexpected(event.error());
    auto handler = json_read::integer(call.args, "handler");
    if (!handler) return std::unexpected(handler.error());
    auto id = std::make_shared<EventBus::ListenerId>(0);
    std::string label = call.window_label;
    auto listens_for = event_target(call.args);
    if (!listens_for) return std::unexpected(listens_for.error());
    App target = a;
    *id = a.events().listen(*event, [target, label, event = *event, handler = *handler,
                                     id](std::string_view payload) {
      Json data = {{"event", event}, {"id", *id},
                   {"payload", Json::parse(payload, nullptr, false)}};
      if (data["payload"].is_discarded()) data["payload"] = std::string(payload);
      std::string script = "window.__pellucoraEvents && window.__pellucoraEvents.dispatch(" +
                           std::to_string(handler) + "," + data.dump(-1, ' ', true) + ")";
      target.run_on_main_thread([target, label, script] {
        if (auto window = target.get_window(label)) (void)window->evaluate_script(script);
      });
    }, std::move(*listens_for));
    return *id;
  });
  app.commands().add_query("plugin:event|unlisten", [](const App& a, const CommandCall& call) -> Result<Json> {
    auto id = json_read::integer(call.args, "eventId");
    if (!id) return std::unexpected(id.error());
    a.events().unlisten(static_cast<EventBus::ListenerId>(*id));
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
  app.commands().add_query("plugin:window|" + command,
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

  app.commands().add_query("plugin:window|current_monitor", [](const App& a, const CommandCall& call) -> Result<Json> {
    auto window = target_window(a, call);
    if (!window) return std::unexpected(window.error());
    auto monitor = window->current_monitor();
    if (!monitor) return std::unexpected(monitor.error());
    return monitor_json(*monitor);
  });
  app.commands().add_query("plugin:window|primary_monitor", [](const App& a, const CommandCall&) -> Result<Json> {
    return monitor_json(a.desktop().primary_monitor());
  });
  app.commands().add_query("plugin:window|available_monitors", [](const App& a, const CommandCall&) -> Result<Json> {
    Json all = Json::array();
    for (const Monitor& monitor : a.desktop().monitors()) all.push_back(monitor_json(monitor));
    return all;
  });
  app.commands().add_query("plugin:window|monitor_from_point", [](const App& a, const CommandCall& call) -> Result<Json> {
    double x = call.args.value("x", 0.0), y = call.args.value("y", 0.0);
    for (const Monitor& monitor : a.desktop().monitors()) {
      if (x >= monitor.position.x && y >= monitor.position.y &&
          x < monitor.position.x + monitor.size.width && y < monitor.position.y + monitor.size.height) {
        return monitor_json(monitor);
      }
    }
    return Json(nullptr);
  });
  app.commands().add_query("plugin:window|cursor_position", [](const App& a, const CommandCall&) -> Result<Json> {
    return point_json(a.desktop().cursor_position());
  });
  app.commands().add_query("plugin:window|internal_toggle_maximize", [](const App& a, const CommandCall& call) -> Result<Json> {
    auto window = target_window(a, call);
    if (!window) return std::unexpected(window.error());
    if (auto done = window->toggle_maximize(); !done) return std::unexpected(done.error());
    return Json(nullptr);
  });
  app.commands().add_query("plugin:webview|internal_toggle_devtools", [](const App& a, const CommandCall& call) -> Result<Json> {
    auto window = target_window(a, call);
    if (!window) return std::unexpected(window.error());
    if (auto done = window->toggle_devtools(); !done) return std::unexpected(done.error());
    return Json(nullptr);
  });
  app.commands().add_query("plugin:webview|webview_size", [](const App& a, const CommandCall& call) -> Result<Json> {
    auto window = target_window(a, call);
    if (!window) return std::unexpected(window.error());
    auto description = window->describe();
    if (!description) return std::unexpected(description.error());
    return size_json(description->inner_size);
  });
  app.commands().add_query("plugin:webview|webview_position", [](const App&, const CommandCall&) -> Result<Json> {
    // The view fills its window's client area.
    return point_json({});
  });
  app.commands().add_query("plugin:window|get_all_windows",
            [](const App& a, const CommandCall&) -> Result<Json> { return a.window_labels(); });
  app.commands().add_query("plugin:webview|get_all_webviews",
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
