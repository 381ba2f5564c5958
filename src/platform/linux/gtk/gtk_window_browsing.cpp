// The browser behaviour of WebViewWindow that users expect beside the engine's defaults:
// closing through the page, permission prompts, reload and zoom keys.
#include <gdk/gdkkeysyms.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/handle.h"
#include "platform/linux/gtk/gobject.h"
#include "platform/linux/gtk/gtk_window.h"
#include "platform/linux/gtk/site_settings.h"
#include "url/origin_text.h"

namespace pellucora::platform::linux_os {
namespace {

using shell::SitePermission;

constexpr double default_zoom = 1.0;
// How long a close request waits for a page that neither closes nor asks the user.
constexpr guint close_grace_seconds = 3;
constexpr const char* leave_question = "Leave this page?";
constexpr const char* leave_detail = "Changes that you made may not be saved.";

// The permissions a request asks for; empty for the kinds this window leaves to the engine.
std::vector<SitePermission> permissions_asked(WebKitPermissionRequest* request) {
  if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) return {SitePermission::notifications};
  if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request)) return {SitePermission::geolocation};
  if (WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)) return {SitePermission::clipboard_read};
  if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    std::vector<SitePermission> asked;
    if (webkit_user_media_permission_is_for_video_device(media)) {
      asked.push_back(SitePermission::camera);
    }
    if (webkit_user_media_permission_is_for_audio_device(media)) {
      asked.push_back(SitePermission::microphone);
    }
    return asked;
  }
  return {};
}

std::optional<SitePermission> permission_named(const char* name) {
  static const std::pair<std::string_view, SitePermission> names[] = {
      {"notifications", SitePermission::notifications},
      {"geolocation", SitePermission::geolocation},
      {"camera", SitePermission::camera},
      {"microphone", SitePermission::microphone},
      {"clipboard-read", SitePermission::clipboard_read}};
  for (const auto& [known, permission] : names) {
    if (name && known == name) return permission;
  }
  return std::nullopt;
}

std::string question_for(const std::string& origin, const std::vector<SitePermission>& asked) {
  std::string question = shell::permission_question(origin, asked.front());
  for (std::size_t i = 1; i < asked.size(); ++i) {
    std::string more = shell::permission_question(origin, asked[i]);
    // "Allow <origin> to A?" and "Allow <origin> to B?" make "Allow <origin> to A and B?"
    std::string prefix = "Allow " + origin + " to ";
    question.pop_back();
    question += " and " + more.substr(prefix.size());
  }
  return question;
}

}  // namespace

std::string WebViewWindow::own_page_origin() const {
  if (!keeps_to_origin_) return {};
  auto origin = url::origin_text(current_url());
  return origin && *origin == origin_ ? *origin : std::string();
}

// --- Closing ---------------------------------------------------------------------------------

gboolean WebViewWindow::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  auto* window = static_cast<WebViewWindow*>(self);
  if (!window->view_) return FALSE;
  if (window->close_timer_ || window->page_asks_user_) return TRUE;
  // The page answers by closing the view ("close") when it lets the window go; a page that
  // neither closes nor asks the user in time is not waited for.
  window->close_timer_ = g_timeout_add_seconds(
      close_grace_seconds,
      [](gpointer data) -> gboolean {
        auto* waiting = static_cast<WebViewWindow*>(data);
        waiting->close_timer_ = 0;
        if (!waiting->page_asks_user_) waiting->force_close();
        return G_SOURCE_REMOVE;
      },
      window);
  webkit_web_view_try_close(window->view_);
  return TRUE;
}

void WebViewWindow::force_close() {
  if (window_) gtk_widget_destroy(window_);
}

gboolean WebViewWindow::on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer self) {
  if (webkit_script_dialog_get_dialog_type(dialog) != WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) {
    return FALSE;
  }
  auto* window = static_cast<WebViewWindow*>(self);
  if (!window->window_) return FALSE;
  // The user decides now; no timer closes the window under the question.
  window->page_asks_user_ = true;
  if (window->close_timer_) g_source_remove(std::exchange(window->close_timer_, 0));
  GtkWidget* question = gtk_message_dialog_new(
      GTK_WINDOW(window->window_), GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s", leave_question);
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(question), "%s", leave_detail);
  gtk_window_set_title(GTK_WINDOW(question), leave_question);
  gtk_dialog_add_buttons(GTK_DIALOG(question), "_Stay", GTK_RESPONSE_CANCEL, "_Leave",
                         GTK_RESPONSE_ACCEPT, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(question), GTK_RESPONSE_CANCEL);
  struct Asked {
    WebKitScriptDialog* dialog;
    std::weak_ptr<bool> alive;
    WebViewWindow* window;
  };
  auto* asked = new Asked{webkit_script_dialog_ref(dialog), window->alive_, window};
  g_signal_connect_data(
      question, "response",
      G_CALLBACK(+[](GtkDialog* shown, gint response, gpointer data) {
        auto* state = static_cast<Asked*>(data);
        if (!state->dialog) return;
        if (!state->alive.expired()) state->window->page_asks_user_ = false;
        webkit_script_dialog_confirm_set_confirmed(state->dialog, response == GTK_RESPONSE_ACCEPT);
        webkit_script_dialog_close(state->dialog);
        webkit_script_dialog_unref(std::exchange(state->dialog, nullptr));
        gtk_widget_destroy(GTK_WIDGET(shown));
      }),
      asked,
      [](gpointer data, GClosure*) {
        auto* state = static_cast<Asked*>(data);
        if (state->dialog) {
          // Gone unanswered (its window went first): the page stays.
          webkit_script_dialog_confirm_set_confirmed(state->dialog, FALSE);
          webkit_script_dialog_close(state->dialog);
          webkit_script_dialog_unref(state->dialog);
        }
        delete state;
      },
      GConnectFlags(0));
  gtk_widget_show_all(question);
  return TRUE;
}

// --- Keys and zoom ---------------------------------------------------------------------------

gboolean WebViewWindow::on_key_left_by_page(WebKitWebView* view, GdkEventKey* event,
                                            gpointer self) {
  auto* window = static_cast<WebViewWindow*>(self);
  GdkModifierType modifiers =
      GdkModifierType(event->state & gtk_accelerator_get_default_mod_mask());
  guint key = gdk_keyval_to_lower(event->keyval);
  if (key == GDK_KEY_F5 && (modifiers & ~GDK_SHIFT_MASK) == 0) {
    webkit_web_view_reload(view);
    return TRUE;
  }
  // Ctrl, with Shift where the layout needs it for "+".
  if ((modifiers & ~GDK_SHIFT_MASK) != GDK_CONTROL_MASK) return FALSE;
  double level = webkit_web_view_get_zoom_level(view);
  switch (key) {
    case GDK_KEY_r:
      if (modifiers & GDK_SHIFT_MASK) {
        webkit_web_view_reload_bypass_cache(view);
      } else {
        webkit_web_view_reload(view);
      }
      return TRUE;
    case GDK_KEY_plus:
    case GDK_KEY_equal:
    case GDK_KEY_KP_Add:
      window->set_zoom(shell::zoomed_in(level));
      return TRUE;
    case GDK_KEY_minus:
    case GDK_KEY_KP_Subtract:
      window->set_zoom(shell::zoomed_out(level));
      return TRUE;
    case GDK_KEY_0:
    case GDK_KEY_KP_0:
      window->set_zoom(default_zoom);
      return TRUE;
    default:
      return FALSE;
  }
}

gboolean WebViewWindow::on_scroll(WebKitWebView* view, GdkEventScroll* event, gpointer self) {
  GdkModifierType modifiers =
      GdkModifierType(event->state & gtk_accelerator_get_default_mod_mask());
  if (modifiers != GDK_CONTROL_MASK) return FALSE;
  double dy = 0;
  if (event->direction == GDK_SCROLL_UP) dy = -1;
  if (event->direction == GDK_SCROLL_DOWN) dy = 1;
  if (event->direction == GDK_SCROLL_SMOOTH) dy = event->delta_y;
  if (dy == 0) return TRUE;
  auto* window = static_cast<WebViewWindow*>(self);
  double level = webkit_web_view_get_zoom_level(view);
  window->set_zoom(dy < 0 ? shell::zoomed_in(level) : shell::zoomed_out(level));
  return TRUE;
}

void WebViewWindow::set_zoom(double level) {
  if (!view_) return;
  webkit_web_view_set_zoom_level(view_, level);
  auto origin = url::origin_text(current_url());
  if (origin && environment_.sites) environment_.sites->set_zoom_level(*origin, level);
}

void WebViewWindow::apply_saved_zoom() {
  auto origin = url::origin_text(current_url());
  if (!origin || !environment_.sites) return;
  double level = environment_.sites->zoom_level(*origin);
  if (webkit_web_view_get_zoom_level(view_) != level) webkit_web_view_set_zoom_level(view_, level);
}

// --- Permissions -----------------------------------------------------------------------------

gboolean WebViewWindow::on_permission_request(WebKitWebView*, WebKitPermissionRequest* request,
                                              gpointer self) {
  std::vector<SitePermission> asked = permissions_asked(request);
  if (asked.empty()) return FALSE;
  auto* window = static_cast<WebViewWindow*>(self);
  std::string origin = window->own_page_origin();
  if (origin.empty() || !window->environment_.sites || !window->window_) {
    webkit_permission_request_deny(request);
    return TRUE;
  }
  bool all_allowed = true;
  for (SitePermission permission : asked) {
    std::optional<bool> answer = window->environment_.sites->answer(origin, permission);
    if (answer == false) {
      webkit_permission_request_deny(request);
      return TRUE;
    }
    all_allowed = all_allowed && answer == true;
  }
  if (all_allowed) {
    webkit_permission_request_allow(request);
  } else {
    window->ask_permission(request, std::move(asked));
  }
  return TRUE;
}

void WebViewWindow::ask_permission(WebKitPermissionRequest* request,
                                   std::vector<SitePermission> permissions) {
  std::string origin = own_page_origin();
  std::string question = question_for(origin, permissions);
  GtkWidget* prompt = gtk_message_dialog_new(
      GTK_WINDOW(window_), GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s", question.c_str());
  gtk_window_set_title(GTK_WINDOW(prompt), "Permission request");
  gtk_dialog_add_buttons(GTK_DIALOG(prompt), "_Deny", GTK_RESPONSE_REJECT, "_Allow",
                         GTK_RESPONSE_ACCEPT, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(prompt), GTK_RESPONSE_REJECT);
  struct Asked {
    GObjectPtr<WebKitPermissionRequest> request;
    std::vector<SitePermission> permissions;
    std::string origin;
    SiteSettings* sites;
  };
  auto* asked = new Asked{retain(request), std::move(permissions), origin, environment_.sites};
  g_signal_connect_data(
      prompt, "response",
      G_CALLBACK(+[](GtkDialog* shown, gint response, gpointer data) {
        auto* state = static_cast<Asked*>(data);
        if (!state->request) return;
        bool answered = response == GTK_RESPONSE_ACCEPT || response == GTK_RESPONSE_REJECT;
        bool allowed = response == GTK_RESPONSE_ACCEPT;
        // Closing the prompt without an answer denies this once and asks again next time.
        if (answered) {
          for (SitePermission permission : state->permissions) {
            state->sites->remember(state->origin, permission, allowed);
          }
        }
        if (allowed) {
          webkit_permission_request_allow(state->request.get());
        } else {
          webkit_permission_request_deny(state->request.get());
        }
        state->request.reset();
        gtk_widget_destroy(GTK_WIDGET(shown));
      }),
      asked,
      [](gpointer data, GClosure*) {
        auto* state = static_cast<Asked*>(data);
        if (state->request) webkit_permission_request_deny(state->request.get());
        delete state;
      },
      GConnectFlags(0));
  gtk_widget_show_all(prompt);
}

gboolean WebViewWindow::on_query_permission_state(WebKitWebView*, WebKitPermissionStateQuery* query,
                                                  gpointer self) {
  auto permission = permission_named(webkit_permission_state_query_get_name(query));
  if (!permission) return FALSE;
  auto* window = static_cast<WebViewWindow*>(self);
  Handle<gchar*, g_free> asking(
      webkit_security_origin_to_string(webkit_permission_state_query_get_security_origin(query)));
  std::string origin = window->own_page_origin();
  WebKitPermissionState state = WEBKIT_PERMISSION_STATE_DENIED;
  if (!origin.empty() && asking && origin == asking.get() && window->environment_.sites) {
    std::optional<bool> answer = window->environment_.sites->answer(origin, *permission);
    state = !answer ? WEBKIT_PERMISSION_STATE_PROMPT
            : *answer ? WEBKIT_PERMISSION_STATE_GRANTED
                      : WEBKIT_PERMISSION_STATE_DENIED;
  }
  webkit_permission_state_query_finish(query, state);
  return TRUE;
}

gboolean WebViewWindow::on_show_notification(WebKitWebView*, WebKitNotification* notification,
                                             gpointer self) {
  auto* window = static_cast<WebViewWindow*>(self);
  struct Raise {
    std::weak_ptr<bool> alive;
    WebViewWindow* window;
  };
  g_signal_connect_data(
      notification, "clicked", G_CALLBACK(+[](WebKitNotification*, gpointer data) {
        auto* raise = static_cast<Raise*>(data);
        if (!raise->alive.expired()) raise->window->focus();
      }),
      new Raise{window->alive_, window},
      [](gpointer data, GClosure*) { delete static_cast<Raise*>(data); }, GConnectFlags(0));
  // The engine shows it as a desktop notification.
  return FALSE;
}

}  // namespace pellucora::platform::linux_os
