#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>
#include <vector>

#include "shell/platform.h"
#include "shell/site_records.h"

namespace pellucora::platform::linux_os {

class Foreground;
class NavigationFilters;
class SiteSettings;

shell::Monitor describe_monitor(GdkMonitor* monitor);

// What the desktop shares with every window.
struct ViewEnvironment {
  WebKitWebContext* context = nullptr;
  GdkPixbuf* icon = nullptr;
  NavigationFilters* filters = nullptr;
  const Foreground* foreground = nullptr;
  SiteSettings* sites = nullptr;
};

// A GtkWindow whose whole client area is one WebKitWebView.
//
// A window with a navigation origin keeps its top-level browsing context there: compiled content
// rules stop every top-level document load outside the origin before its request (WebKit tells
// the frames apart), and the stopped load, a failed load of the view's page, is offered to the
// shell; a top-level redirect is offered before it is followed. Frames inside the page follow
// the engine's rules.
//
// Beside the engine's defaults, the window behaves as users expect of a browser: a close request
// asks the page first (beforeunload, pagehide), the page on the window's origin may ask for
// permissions through a prompt whose answers are kept, and the reload and zoom keys work when
// the page leaves them alone; the zoom level is kept per origin.
class WebViewWindow final : public shell::PlatformWindow {
 public:
  // With an `opener` view, the window is the page's new window: it shares the opener's session,
  // the engine loads it, and it shows when the engine says it is ready.
  WebViewWindow(const ViewEnvironment& environment, const shell::WindowOptions& options,
                shell::WindowEvents events, WebKitWebView* opener = nullptr);
  ~WebViewWindow() override;
  WebViewWindow(const WebViewWindow&) = delete;
  WebViewWindow& operator=(const WebViewWindow&) = delete;

  void show() override;
  void focus() override;
  Result<void> evaluate_script(const std::string& script) override;
  std::string current_url() const override;
  void close() override;
  shell::WindowDescription describe() const override;
  void toggle_maximize() override;
  void toggle_devtools() override;
  std::optional<shell::Monitor> current_monitor() const override;

  WebKitWebView* view() const { return view_; }

 private:
  static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
  static gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent event, gchar* uri,
                                 GError* error, gpointer self);
  static GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer self);
  static void on_ready_to_show(WebKitWebView* view, gpointer self);
  static void on_close(WebKitWebView* view, gpointer self);
  static void on_destroy(GtkWidget* widget, gpointer self);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static gboolean on_user_message(WebKitWebView* view, WebKitUserMessage* message, gpointer self);
  static gboolean on_delete(GtkWidget* widget, GdkEvent* event, gpointer self);
  static gboolean on_script_dialog(WebKitWebView* view, WebKitScriptDialog* dialog, gpointer self);
  static gboolean on_key_left_by_page(WebKitWebView* view, GdkEventKey* event, gpointer self);
  static gboolean on_scroll(WebKitWebView* view, GdkEventScroll* event, gpointer self);
  static gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request,
                                        gpointer self);
  static gboolean on_query_permission_state(WebKitWebView* view,
                                            WebKitPermissionStateQuery* query, gpointer self);
  static gboolean on_show_notification(WebKitWebView* view, WebKitNotification* notification,
                                       gpointer self);
  void force_close();
  void set_zoom(double level);
  void apply_saved_zoom();
  // The origin of the page shown when it is the window's own origin, else empty.
  std::string own_page_origin() const;
  void ask_permission(WebKitPermissionRequest* request,
                      std::vector<shell::SitePermission> permissions);
  void load_first_page(const std::string& url);
  void run_script(const std::string& script);

  ViewEnvironment environment_;
  shell::WindowEvents events_;
  bool keeps_to_origin_ = false;
  std::string origin_;
  // A close request is waiting for the page's answer; a timer ends the wait.
  guint close_timer_ = 0;
  bool page_asks_user_ = false;
  GtkWidget* notices_ = nullptr;
  // A top-level navigation refused while it was held: its failure is no news.
  std::string refused_navigation_;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  // Scripts asked for before the first document was committed run in it,
  // not in the empty document that precedes it.
  bool first_document_committed_ = false;
  std::vector<std::string> pending_scripts_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace pellucora::platform::linux_os
