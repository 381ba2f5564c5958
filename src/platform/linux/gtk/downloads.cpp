#include "platform/linux/gtk/downloads.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <glib/gstdio.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "base/handle.h"
#include "platform/linux/gtk/gobject.h"
#include "platform/linux/gtk/notices.h"
#include "shell/download_names.h"

namespace pellucora::platform::linux_os {
namespace {

constexpr const char* notice_column_key = "pellucora-notice-column";
constexpr const char* job_key = "pellucora-download-job";
constexpr const char* fallback_folder_name = "Downloads";
constexpr int max_numbered_names = 10000;

using Error = Handle<GError*, g_error_free>;

struct Job {
  std::filesystem::path folder;
  std::string name;
  std::filesystem::path temporary;
  std::unique_ptr<Notice> notice;
  std::string failure;
};

std::filesystem::path download_folder() {
  std::filesystem::path home = g_get_home_dir();
  const char* configured = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  std::filesystem::path folder = configured ? configured : home / fallback_folder_name;
  if (g_mkdir_with_parents(folder.c_str(), 0755) == 0) return folder;
  return home;
}

// Renames `from` to `to` unless `to` exists: 0, or the errno (EEXIST when it exists).
int move_without_replacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  int error = errno;
  if (error != EINVAL && error != ENOSYS) return error;
  // A file system without the flag: a hard link fails just the same on an existing name.
  if (link(from.c_str(), to.c_str()) != 0) return errno;
  g_unlink(from.c_str());
  return 0;
}

void open_uri(const std::string& uri) {
  GError* raw = nullptr;
  if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &raw)) Error error(raw);
}

std::string file_uri(const std::filesystem::path& path) {
  Handle<gchar*, g_free> uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
  return uri ? uri.get() : "";
}

void on_shown_in_folder(GObject* bus, GAsyncResult* result, gpointer data) {
  std::unique_ptr<std::string> folder(static_cast<std::string*>(data));
  GError* raw = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &raw);
  if (reply) {
    g_variant_unref(reply);
    return;
  }
  Error error(raw);
  open_uri(*folder);
}

// Asks the desktop's file manager to show the file selected in its folder; without one, the
// folder opens with its default handler.
void show_in_folder(const std::filesystem::path& file) {
  std::string folder = file_uri(file.parent_path());
  GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
  if (!bus) {
    open_uri(folder);
    return;
  }
  GVariantBuilder items;
  g_variant_builder_init(&items, G_VARIANT_TYPE("as"));
  g_variant_builder_add(&items, "s", file_uri(file).c_str());
  g_dbus_connection_call(bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                         "org.freedesktop.FileManager1", "ShowItems",
                         g_variant_new("(ass)", &items, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, -1,
                         nullptr, on_shown_in_folder, new std::string(folder));
}

std::string display_name_of(const std::filesystem::path& folder) {
  Handle<gchar*, g_free> name(g_filename_display_basename(folder.c_str()));
  return name ? name.get() : folder.filename().string();
}

void on_received_data(WebKitDownload* download, guint64, gpointer data) {
  auto* job = static_cast<Job*>(data);
  if (job->notice) {
    job->notice->show_progress("Downloading " + job->name,
                               webkit_download_get_estimated_progress(download));
  }
}

gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer data) {
  auto* job = static_cast<Job*>(data);
  job->folder = download_folder();
  job->name = shell::safe_download_name(suggested ? suggested : "");
  std::string pattern = (job->folder / ("." + job->name + ".XXXXXX.part")).string();
  int fd = g_mkstemp_full(pattern.data(), O_RDWR | O_CLOEXEC, 0644);
  if (fd < 0) {
    job->failure = std::string("cannot write in ") + job->folder.string() + ": " +
                   std::strerror(errno);
    webkit_download_cancel(download);
    return TRUE;
  }
  close(fd);
  job->temporary = pattern;
  // The temporary file is ours: the engine writes over it.
  webkit_download_set_allow_overwrite(download, TRUE);
  webkit_download_set_destination(download, job->temporary.c_str());
  if (job->notice) job->notice->show_progress("Downloading " + job->name, 0);
  return TRUE;
}

void on_failed(WebKitDownload*, GError* error, gpointer data) {
  auto* job = static_cast<Job*>(data);
  if (job->failure.empty()) job->failure = error && error->message ? error->message : "unknown error";
}

void report_failure(Job& job) {
  if (!job.temporary.empty()) g_unlink(job.temporary.c_str());
  if (job.notice) {
    job.notice->show_outcome(job.name.empty() ? "Download" : job.name,
                             "Download failed: " + job.failure, true, {});
  }
}

void on_finished(WebKitDownload*, gpointer data) {
  auto* job = static_cast<Job*>(data);
  if (!job->failure.empty() || job->temporary.empty()) {
    if (job->failure.empty()) job->failure = "no destination";
    report_failure(*job);
    return;
  }
  for (int n = 0; n < max_numbered_names; ++n) {
    std::filesystem::path target = job->folder / shell::numbered_download_name(job->name, n);
    int error = move_without_replacing(job->temporary, target);
    if (error == EEXIST) continue;
    if (error != 0) {
      job->failure = std::string("cannot save ") + target.string() + ": " + std::strerror(error);
      break;
    }
    if (job->notice) {
      job->notice->show_outcome(
          target.filename().string(), "Saved to " + display_name_of(job->folder), false,
          {{"Open", [uri = file_uri(target)] { open_uri(uri); }},
           {"Show in folder", [target] { show_in_folder(target); }}});
    }
    return;
  }
  if (job->failure.empty()) job->failure = "every name is taken";
  report_failure(*job);
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) {
  auto* job = new Job();
  g_object_set_data_full(G_OBJECT(download), job_key, job,
                         [](gpointer owned) { delete static_cast<Job*>(owned); });
  WebKitWebView* view = webkit_download_get_web_view(download);
  auto* column = view ? static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(view), notice_column_key))
                      : nullptr;
  if (column) job->notice = std::make_unique<Notice>(column);
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), job);
  g_signal_connect(download, "received-data", G_CALLBACK(on_received_data), job);
  g_signal_connect(download, "failed", G_CALLBACK(on_failed), job);
  g_signal_connect(download, "finished", G_CALLBACK(on_finished), job);
}

}  // namespace

void save_downloads_of(WebKitWebContext* context) {
  g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), nullptr);
}

void set_notice_column(WebKitWebView* view, GtkWidget* column) {
  g_object_set_data(G_OBJECT(view), notice_column_key, column);
}

}  // namespace pellucora::platform::linux_os
