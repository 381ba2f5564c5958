#pragma once

#include <webkit2/webkit2.h>

namespace pellucora::platform::linux_os {

// Saves every download of the views of `context` in the user's download folder (created when
// missing, the home folder when it cannot be), under the suggested name made safe and unique:
// an existing file is never replaced. The bytes go to a hidden temporary file beside it, which
// becomes the named file only when the download has completed; a failed download leaves
// nothing behind. The view that started the download shows its progress and outcome in its
// notice column (notices.h), with buttons to open the file or show it in its folder.
void save_downloads_of(WebKitWebContext* context);

// Where the views' notices go: a column made by make_notice_column, owned by the view's window.
void set_notice_column(WebKitWebView* view, GtkWidget* column);

}  // namespace pellucora::platform::linux_os
