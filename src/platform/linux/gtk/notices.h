#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

namespace pellucora::platform::linux_os {

// The column of small notices that a window shows over the bottom corner of its view: what a
// download is doing, without a dialog in the user's way.
GtkWidget* make_notice_column();

struct NoticeAction {
  std::string label;
  std::function<void()> run;
};

// One notice in a column. The user may dismiss it at any time; the calls then do nothing.
class Notice {
 public:
  explicit Notice(GtkWidget* column);
  ~Notice();
  Notice(const Notice&) = delete;
  Notice& operator=(const Notice&) = delete;

  // `fraction` in [0, 1]; a negative one shows activity without a known amount.
  void show_progress(const std::string& title, double fraction);
  void show_outcome(const std::string& title, const std::string& text, bool failed,
                    std::vector<NoticeAction> actions);

 private:
  GtkWidget* bar_ = nullptr;
  GtkWidget* title_ = nullptr;
  GtkWidget* text_ = nullptr;
  GtkWidget* progress_ = nullptr;
};

}  // namespace pellucora::platform::linux_os
