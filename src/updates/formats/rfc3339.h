#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"

namespace pellucora::updates {

// A date-time as https://www.rfc-editor.org/rfc/rfc3339#section-5.6 writes it.
struct DateTime {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;                // 60 for a leap second
  std::uint32_t nanosecond = 0;  // fraction digits past the ninth are dropped
  int offset_minutes = 0;        // east of UTC; "Z" and "-00:00" are 0

  friend bool operator==(const DateTime&, const DateTime&) = default;
};

// A full date-time only: a date alone, a time alone or any extra text is refused.
[[nodiscard]] Result<DateTime> parse_rfc3339(std::string_view text);

// `time` written as a UTC date-time with the offset "Z", e.g. 2026-12-01T10:00:00Z.
std::string format_rfc3339_utc(std::chrono::sys_seconds time);

}  // namespace pellucora::updates
