#include "platform/linux/gtk/system_theme.h"

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <cstring>

namespace pellucora::platform::linux_os {
namespace {

constexpr const char* interface_schema = "org.gnome.desktop.interface";
constexpr const char* colour_scheme_key = "color-scheme";

void apply(GSettings* settings) {
  gchar* scheme = g_settings_get_string(settings, colour_scheme_key);
  gboolean dark = std::strcmp(scheme, "prefer-dark") == 0;
  g_free(scheme);
  g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", dark, nullptr);
}

}  // namespace

void follow_system_theme() {
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  if (!source) return;
  GSettingsSchema* schema = g_settings_schema_source_lookup(source, interface_schema, TRUE);
  if (!schema) return;
  bool has_key = g_settings_schema_has_key(schema, colour_scheme_key);
  g_settings_schema_unref(schema);
  if (!has_key) return;
  // Kept for the life of the process: it carries the change notifications.
  GSettings* settings = g_settings_new(interface_schema);
  apply(settings);
  g_signal_connect(settings, "changed::color-scheme",
                   G_CALLBACK(+[](GSettings* changed, gchar*, gpointer) { apply(changed); }),
                   nullptr);
}

}  // namespace pellucora::platform::linux_os
