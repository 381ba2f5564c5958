#pragma once

namespace pellucora::platform::linux_os {

// Makes GTK follow the desktop's light/dark preference (the freedesktop
// colour-scheme setting as GNOME publishes it), now and when it changes.
void follow_system_theme();

}  // namespace pellucora::platform::linux_os
