#include "platform/linux/gtk/gtk_window.h"

#include <memory>
#include <utility>

#include "platform/linux/gtk/gobject.h"

namespace pellucora::platform::linux_os {
namespace {

constexpr const char* bridge_handler = "pellucoraBridge";

// Settles the page's promise with a command's outcome.
void settle(WebKitScriptMessageReply* reply, JSCContext* context, const Result<nlohmann::json>& outcome) {
  if (!outcome) {
    webkit_script_message_reply_return_error_message(reply, outcome.error().message.c_str());
    return;
  }
  std::string json = outcome->dump();
  GObjectPtr<JSCValue> value(jsc_value_new_from_json(context, json.c_str()));
  webkit_script_message_reply_return_value(reply, value.get());
}

GObjectPtr<WebKitUserContentManager> make_content_manager(const shell::WindowOptions& options) {
  GObjectPtr<WebKitUserContentManager> manager(webkit_user_content_manager_new());
  for (const std::string& source : options.init_scripts) {
    Handle<WebKitUserScript*, webkit_user_script_unref> script(webkit_user_script_new(
        source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
    webkit_user_content_manager_add_script(manager.get(), script.get());
  }
  return manager;
}

// A page call waiting for its command's answer (a dialog may take a while).
struct PendingReply {
  Handle<WebKitScriptMessageReply*, webkit_script_message_reply_unref> reply;
  GObjectPtr<JSCContext> context;
};

}  // namespace

WebViewWindow::WebViewWindow(WebKitWebContext* context, const shell::WindowOptions& options,
                         shell::WindowEvents events, GdkPixbuf* icon)
    : events_(std::move(events)) {
  GObjectPtr<WebKitSettings> settings(webkit_settings_new());
  webkit_settings_set_user_agent(settings.get(), options.user_agent.c_str());
  webkit_settings_set_media_playback_requires_user_gesture(settings.get(), FALSE);

  GObjectPtr<WebKitWebsitePolicies> policies(
      webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr));
  GObjectPtr<WebKitUserContentManager> content = make_content_manager(options);

  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings",
                                       settings.get(), "user-content-manager", content.get(),
                                       "website-policies", policies.get(), nullptr));

  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window_), options.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window_), options.inner_size.width,
                              options.inner_size.height);
  GdkGeometry limits{};
  limits.min_width = options.min_inner_size.width;
  limits.min_height = options.min_inner_size.height;
  gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &limits, GDK_HINT_MIN_SIZE);
  if (icon) gtk_window_set_icon(GTK_WINDOW(window_), icon);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));

  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
  WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view_);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, bridge_handler,
                                                                          nullptr);
  g_signal_connect(manager, "script-message-with-reply-received::pellucoraBridge",
                   G_CALLBACK(on_bridge_message), this);
  content_manager_ = manager;
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);

  webkit_web_view_load_uri(view_, options.url.c_str());
  gtk_widget_show_all(window_);
}

WebViewWindow::~WebViewWindow() {
  if (content_manager_) g_signal_handlers_disconnect_by_data(content_manager_, this);
  if (window_) {
    g_signal_handlers_disconnect_by_data(window_, this);
    g_signal_handlers_disconnect_by_data(view_, this);
    gtk_widget_destroy(window_);
  }
}

gboolean WebViewWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                       WebKitPolicyDecisionType type, gpointer self) {
  // WebKitGTK 2.50 does not say whether a navigation action targets the main
  // frame or a subframe, so frame navigations are offered to the hook too.
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  auto* window = static_cast<WebViewWindow*>(self);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (!window->events_.on_navigation || !uri) return FALSE;
  if (window->events_.on_navigation(uri)) {
    webkit_policy_decision_use(decision);
  } else {
    webkit_policy_decision_ignore(decision);
  }
  return TRUE;
}

gboolean WebViewWindow::on_bridge_message(WebKitUserContentManager*, JSCValue* value,
                                        WebKitScriptMessageReply* reply, gpointer self) {
  auto* window = static_cast<WebViewWindow*>(self);
  JSCContext* context = jsc_value_get_context(value);
  if (!jsc_value_is_string(value)) {
    webkit_script_message_reply_return_error_message(reply,
                                                     "malformed command message: expected text");
    return TRUE;
  }
  if (!window->events_.on_page_call) return FALSE;
  gchar* text = jsc_value_to_string(value);
  std::string message = text ? text : "";
  g_free(text);
  // Commands may answer later (a dialog); keep the reply and its context alive.
  auto pending = std::make_shared<PendingReply>(
      PendingReply{Handle<WebKitScriptMessageReply*, webkit_script_message_reply_unref>(
                       webkit_script_message_reply_ref(reply)),
                   retain(context)});
  window->events_.on_page_call(message, window->current_url(),
                               [pending](Result<nlohmann::json> outcome) {
                                 settle(pending->reply.get(), pending->context.get(), outcome);
                               });
  return TRUE;
}

void WebViewWindow::on_destroy(GtkWidget*, gpointer self) {
  auto* window = static_cast<WebViewWindow*>(self);
  window->window_ = nullptr;
  window->view_ = nullptr;
  if (window->content_manager_) {
    g_signal_handlers_disconnect_by_data(window->content_manager_, window);
    window->content_manager_ = nullptr;
  }
  if (window->events_.on_closed) {
    // The handler may drop the last reference to this object.
    auto on_closed = std::move(window->events_.on_closed);
    on_closed();
  }
}

void WebViewWindow::show() {
  if (window_) gtk_widget_show(window_);
}

void WebViewWindow::focus() {
  if (window_) gtk_window_present(GTK_WINDOW(window_));
}

Result<void> WebViewWindow::evaluate_script(const std::string& script) {
  if (!view_) return fail("the window has been closed");
  if (first_document_committed_) {
    run_script(script);
  } else {
    pending_scripts_.push_back(script);
  }
  return {};
}

void WebViewWindow::run_script(const std::string& script) {
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
}

void WebViewWindow::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  auto* window = static_cast<WebViewWindow*>(self);
  // A first load that fails never commits, but it does finish.
  bool settled = event == WEBKIT_LOAD_COMMITTED || event == WEBKIT_LOAD_FINISHED;
  if (!settled || window->first_document_committed_) return;
  window->first_document_committed_ = true;
  for (const std::string& script : std::exchange(window->pending_scripts_, {})) {
    window->run_script(script);
  }
}

std::string WebViewWindow::current_url() const {
  const char* uri = view_ ? webkit_web_view_get_uri(view_) : nullptr;
  return uri ? uri : "";
}

void WebViewWindow::close() {
  if (window_) gtk_widget_destroy(window_);
}

}  // namespace pellucora::platform::linux_os

namespace pellucora::platform::linux_os {

shell::Monitor describe_monitor(GdkMonitor* monitor) {
  GdkRectangle area{};
  gdk_monitor_get_geometry(monitor, &area);
  int scale = gdk_monitor_get_scale_factor(monitor);
  const char* model = gdk_monitor_get_model(monitor);
  return {model ? model : "", {area.width * scale, area.height * scale},
          {static_cast<double>(area.x * scale), static_cast<double>(area.y * scale)},
          static_cast<double>(scale)};
}

shell::WindowDescription WebViewWindow::describe() const {
  shell::WindowDescription description;
  if (!window_) return description;
  GtkWindow* window = GTK_WINDOW(window_);
  int scale = gtk_widget_get_scale_factor(window_);
  description.scale_factor = scale;
  const char* title = gtk_window_get_title(window);
  description.title = title ? title : "";
  int width = 0, height = 0, x = 0, y = 0;
  gtk_window_get_size(window, &width, &height);
  gtk_window_get_position(window, &x, &y);
  description.inner_size = {width * scale, height * scale};
  description.inner_position = {static_cast<double>(x * scale), static_cast<double>(y * scale)};
  description.outer_size = description.inner_size;
  description.outer_position = description.inner_position;
  if (GdkWindow* gdk = gtk_widget_get_window(window_)) {
    GdkRectangle frame{};
    gdk_window_get_frame_extents(gdk, &frame);
    description.outer_size = {frame.width * scale, frame.height * scale};
    description.outer_position = {static_cast<double>(frame.x * scale),
                                  static_cast<double>(frame.y * scale)};
    GdkWindowState state = gdk_window_get_state(gdk);
    description.minimized = state & GDK_WINDOW_STATE_ICONIFIED;
    description.fullscreen = state & GDK_WINDOW_STATE_FULLSCREEN;
    description.always_on_top = state & GDK_WINDOW_STATE_ABOVE;
  }
  description.visible = gtk_widget_get_visible(window_);
  description.focused = gtk_window_is_active(window);
  description.maximized = gtk_window_is_maximized(window);
  description.resizable = gtk_window_get_resizable(window);
  description.decorated = gtk_window_get_decorated(window);
  gboolean dark = FALSE;
  g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
  description.theme = dark ? "dark" : "light";
  return description;
}

void WebViewWindow::toggle_maximize() {
  if (!window_) return;
  if (gtk_window_is_maximized(GTK_WINDOW(window_))) {
    gtk_window_unmaximize(GTK_WINDOW(window_));
  } else {
    gtk_window_maximize(GTK_WINDOW(window_));
  }
}

void WebViewWindow::toggle_devtools() {
  if (!view_) return;
  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  webkit_settings_set_enable_developer_extras(settings, TRUE);
  WebKitWebInspector* inspector = webkit_web_view_get_inspector(view_);
  if (webkit_web_inspector_get_web_view(inspector)) {
    webkit_web_inspector_close(inspector);
  } else {
    webkit_web_inspector_show(inspector);
  }
}

std::optional<shell::Monitor> WebViewWindow::current_monitor() const {
  GdkWindow* gdk = window_ ? gtk_widget_get_window(window_) : nullptr;
  if (!gdk) return std::nullopt;
  GdkMonitor* monitor = gdk_display_get_monitor_at_window(gdk_window_get_display(gdk), gdk);
  if (!monitor) return std::nullopt;
  return describe_monitor(monitor);
}

}  // namespace pellucora::platform::linux_os
