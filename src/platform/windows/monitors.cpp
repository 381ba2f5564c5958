#include "platform/windows/monitors.h"

#include <shellscalingapi.h>

#include "platform/windows/wide_text.h"

namespace pellucora::platform::windows {

shell::Monitor describe_monitor(HMONITOR handle) {
  MONITORINFOEXW info{};
  info.cbSize = sizeof info;
  GetMonitorInfoW(handle, &info);
  UINT dpi_x = USER_DEFAULT_SCREEN_DPI;
  UINT dpi_y = USER_DEFAULT_SCREEN_DPI;
  if (FAILED(GetDpiForMonitor(handle, MDT_EFFECTIVE_DPI, &dpi_x, &dpi_y))) {
    dpi_x = USER_DEFAULT_SCREEN_DPI;
  }
  shell::Monitor monitor;
  monitor.name = to_utf8(info.szDevice);
  monitor.size = {info.rcMonitor.right - info.rcMonitor.left,
                  info.rcMonitor.bottom - info.rcMonitor.top};
  monitor.position = {static_cast<double>(info.rcMonitor.left),
                      static_cast<double>(info.rcMonitor.top)};
  monitor.scale_factor = static_cast<double>(dpi_x) / USER_DEFAULT_SCREEN_DPI;
  return monitor;
}

}  // namespace pellucora::platform::windows
