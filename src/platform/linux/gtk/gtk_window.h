#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>
#include <vector>

#include "shell/platform.h"

namespace pellucora::platform::linux_os {

shell::Monitor describe_monitor(GdkMonitor* monitor);

// A GtkWindow whose whole client area is one WebKitWebView.
class WebViewWindow final : public shell::PlatformWindow {
 public:
  WebViewWindow(WebKitWebContext* context, const shell::WindowOptions& options,
              shell::WindowEvents events, GdkPixbuf* icon);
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

 private:
  static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
  static void on_destroy(GtkWidget* widget, gpointer self);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static gboolean on_bridge_message(WebKitUserContentManager* manager, JSCValue* value,
                                    WebKitScriptMessageReply* reply, gpointer self);
  void run_script(const std::string& script);

  shell::WindowEvents events_;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  WebKitUserContentManager* content_manager_ = nullptr;
  // Scripts asked for before the first document was committed run in it,
  // not in the empty document that precedes it.
  bool first_document_committed_ = false;
  std::vector<std::string> pending_scripts_;
};

}  // namespace pellucora::platform::linux_os
