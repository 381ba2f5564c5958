#include "platform/linux/gtk/notices.h"

#include <utility>

namespace pellucora::platform::linux_os {
namespace {

constexpr int notice_margin = 12;
constexpr int notice_width = 360;

}  // namespace

GtkWidget* make_notice_column() {
  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
  gtk_widget_set_halign(column, GTK_ALIGN_END);
  gtk_widget_set_valign(column, GTK_ALIGN_END);
  gtk_widget_set_margin_end(column, notice_margin);
  gtk_widget_set_margin_bottom(column, notice_margin);
  gtk_widget_set_no_show_all(column, FALSE);
  return column;
}

Notice::Notice(GtkWidget* column) {
  bar_ = gtk_info_bar_new();
  g_object_add_weak_pointer(G_OBJECT(bar_), reinterpret_cast<gpointer*>(&bar_));
  gtk_info_bar_set_show_close_button(GTK_INFO_BAR(bar_), TRUE);
  gtk_widget_set_size_request(bar_, notice_width, -1);
  g_signal_connect(bar_, "response", G_CALLBACK(+[](GtkInfoBar* bar, gint response, gpointer) {
                     if (response == GTK_RESPONSE_CLOSE) gtk_widget_destroy(GTK_WIDGET(bar));
                   }),
                   nullptr);
  GtkWidget* content = gtk_info_bar_get_content_area(GTK_INFO_BAR(bar_));
  GtkWidget* lines = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
  title_ = gtk_label_new(nullptr);
  text_ = gtk_label_new(nullptr);
  progress_ = gtk_progress_bar_new();
  for (GtkWidget* label : {title_, text_}) {
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_MIDDLE);
    gtk_label_set_max_width_chars(GTK_LABEL(label), 40);
  }
  gtk_label_set_line_wrap(GTK_LABEL(text_), TRUE);
  gtk_label_set_ellipsize(GTK_LABEL(text_), PANGO_ELLIPSIZE_NONE);
  gtk_box_pack_start(GTK_BOX(lines), title_, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(lines), text_, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(lines), progress_, FALSE, FALSE, 0);
  gtk_container_add(GTK_CONTAINER(content), lines);
  gtk_box_pack_start(GTK_BOX(column), bar_, FALSE, FALSE, 0);
  gtk_widget_show_all(bar_);
  gtk_widget_hide(text_);
}

Notice::~Notice() {
  // The bar stays for the user to dismiss; its buttons own their actions.
  if (bar_) g_object_remove_weak_pointer(G_OBJECT(bar_), reinterpret_cast<gpointer*>(&bar_));
}

void Notice::show_progress(const std::string& title, double fraction) {
  if (!bar_) return;
  gtk_label_set_text(GTK_LABEL(title_), title.c_str());
  if (fraction < 0) {
    gtk_progress_bar_pulse(GTK_PROGRESS_BAR(progress_));
  } else {
    gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(progress_), fraction);
  }
}

void Notice::show_outcome(const std::string& title, const std::string& text, bool failed,
                          std::vector<NoticeAction> actions) {
  if (!bar_) return;
  gtk_label_set_text(GTK_LABEL(title_), title.c_str());
  gtk_label_set_text(GTK_LABEL(text_), text.c_str());
  gtk_widget_show(text_);
  gtk_widget_hide(progress_);
  gtk_info_bar_set_message_type(GTK_INFO_BAR(bar_), failed ? GTK_MESSAGE_ERROR : GTK_MESSAGE_INFO);
  GtkWidget* buttons = gtk_info_bar_get_action_area(GTK_INFO_BAR(bar_));
  for (NoticeAction& action : actions) {
    GtkWidget* button = gtk_button_new_with_label(action.label.c_str());
    g_signal_connect_data(
        button, "clicked",
        G_CALLBACK(+[](GtkButton*, gpointer run) { (*static_cast<std::function<void()>*>(run))(); }),
        new std::function<void()>(std::move(action.run)),
        [](gpointer run, GClosure*) { delete static_cast<std::function<void()>*>(run); },
        GConnectFlags(0));
    gtk_box_pack_start(GTK_BOX(buttons), button, FALSE, FALSE, 0);
    gtk_widget_show(button);
  }
}

}  // namespace pellucora::platform::linux_os
