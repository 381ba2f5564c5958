#include "platform/linux/gtk/message_dialog.h"

#include <gtk/gtk.h>

namespace pellucora::platform::linux_os {
namespace {

GtkMessageType message_type(const std::string& kind) {
  if (kind == "warning") return GTK_MESSAGE_WARNING;
  if (kind == "error") return GTK_MESSAGE_ERROR;
  return GTK_MESSAGE_INFO;
}

}  // namespace

void show_message_dialog(const shell::MessageDialog& dialog,
                         std::function<void(std::string answer)> on_answer) {
  GtkWidget* widget = gtk_message_dialog_new(nullptr, GTK_DIALOG_DESTROY_WITH_PARENT,
                                             message_type(dialog.kind), GTK_BUTTONS_NONE, "%s",
                                             dialog.message.c_str());
  if (!dialog.title.empty()) gtk_window_set_title(GTK_WINDOW(widget), dialog.title.c_str());
  if (dialog.buttons == "OkCancel") {
    gtk_dialog_add_buttons(GTK_DIALOG(widget), "_Cancel", GTK_RESPONSE_CANCEL, "_OK",
                           GTK_RESPONSE_OK, nullptr);
  } else if (dialog.buttons == "YesNo") {
    gtk_dialog_add_buttons(GTK_DIALOG(widget), "_No", GTK_RESPONSE_NO, "_Yes", GTK_RESPONSE_YES,
                           nullptr);
  } else {
    gtk_dialog_add_button(GTK_DIALOG(widget), "_OK", GTK_RESPONSE_OK);
  }
  auto* handler = new std::function<void(std::string)>(std::move(on_answer));
  g_signal_connect_data(
      widget, "response",
      G_CALLBACK(+[](GtkDialog* closed, gint response, gpointer data) {
        auto* answer = static_cast<std::function<void(std::string)>*>(data);
        std::string label = response == GTK_RESPONSE_OK    ? "Ok"
                            : response == GTK_RESPONSE_YES ? "Yes"
                            : response == GTK_RESPONSE_NO  ? "No"
                                                           : "Cancel";
        (*answer)(label);
        // Answer once only: the closure is freed with the dialog.
        *answer = [](std::string) {};
        gtk_widget_destroy(GTK_WIDGET(closed));
      }),
      handler, [](gpointer data, GClosure*) { delete static_cast<std::function<void(std::string)>*>(data); },
      GConnectFlags(0));
  gtk_widget_show_all(widget);
}

}  // namespace pellucora::platform::linux_os
