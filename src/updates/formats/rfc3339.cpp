#include "updates/formats/rfc3339.h"

#include <cstdio>
#include <string>

#include "base/ascii.h"

namespace pellucora::updates {
namespace {

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  bool digits(std::size_t count, int& value) {
    if (position_ + count > text_.size()) return false;
    int result = 0;
    for (std::size_t i = 0; i < count; ++i) {
      char c = text_[position_ + i];
      if (c < '0' || c > '9') return false;
      result = result * 10 + (c - '0');
    }
    position_ += count;
    value = result;
    return true;
  }

  bool literal(char expected) {
    if (at_end() || text_[position_] != expected) return false;
    ++position_;
    return true;
  }

  // RFC 3339 section 5.6: "T" and "Z" may be written in lower case.
  bool letter(char upper) { return literal(upper) || literal(static_cast<char>(upper + 32)); }

  bool peek(char c) const { return !at_end() && text_[position_] == c; }
  bool peek_digit() const {
    return !at_end() && is_ascii_digit(text_[position_]);
  }
  char next() { return text_[position_++]; }
  bool at_end() const { return position_ >= text_.size(); }

 private:
  std::string_view text_;
  std::size_t position_ = 0;
};

bool is_leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && is_leap_year(year) ? 29 : kDays[month - 1];
}

std::string invalid(std::string_view text, std::string_view reason) {
  return "invalid RFC 3339 date-time `" + std::string(text) + "`: " + std::string(reason);
}

}  // namespace

Result<DateTime> parse_rfc3339(std::string_view text) {
  Reader reader(text);
  DateTime value;
  if (!reader.digits(4, value.year) || !reader.literal('-') || !reader.digits(2, value.month) ||
      !reader.literal('-') || !reader.digits(2, value.day)) {
    return fail(invalid(text, "expected a date YYYY-MM-DD"));
  }
  if (value.month < 1 || value.month > 12) return fail(invalid(text, "month out of range"));
  if (value.day < 1 || value.day > days_in_month(value.year, value.month)) {
    return fail(invalid(text, "day out of range"));
  }
  if (reader.at_end()) return fail(invalid(text, "a date without a time"));
  if (!reader.letter('T')) return fail(invalid(text, "expected \"T\" between date and time"));

  if (!reader.digits(2, value.hour) || !reader.literal(':') || !reader.digits(2, value.minute) ||
      !reader.literal(':') || !reader.digits(2, value.second)) {
    return fail(invalid(text, "expected a time hh:mm:ss"));
  }
  if (value.hour > 23) return fail(invalid(text, "hour out of range"));
  if (value.minute > 59) return fail(invalid(text, "minute out of range"));
  if (value.second > 60) return fail(invalid(text, "second out of range"));

  if (reader.literal('.')) {
    if (!reader.peek_digit()) return fail(invalid(text, "expected digits after \".\""));
    std::uint32_t nanos = 0;
    int kept = 0;
    while (reader.peek_digit()) {
      char c = reader.next();
      if (kept < 9) {
        nanos = nanos * 10 + static_cast<std::uint32_t>(c - '0');
        ++kept;
      }
    }
    for (; kept < 9; ++kept) nanos *= 10;
    value.nanosecond = nanos;
  }

  if (reader.letter('Z')) {
    value.offset_minutes = 0;
  } else if (reader.peek('+') || reader.peek('-')) {
    int sign = reader.next() == '-' ? -1 : 1;
    int hours = 0;
    int minutes = 0;
    if (!reader.digits(2, hours) || !reader.literal(':') || !reader.digits(2, minutes)) {
      return fail(invalid(text, "expected an offset +hh:mm or -hh:mm"));
    }
    if (hours > 23 || minutes > 59) return fail(invalid(text, "offset out of range"));
    value.offset_minutes = sign * (hours * 60 + minutes);
  } else {
    return fail(invalid(text, "expected an offset \"Z\", +hh:mm or -hh:mm"));
  }
  if (!reader.at_end()) return fail(invalid(text, "unexpected text after the offset"));
  return value;
}

std::string format_rfc3339_utc(std::chrono::sys_seconds time) {
  const auto day = std::chrono::floor<std::chrono::days>(time);
  const std::chrono::year_month_day date(day);
  const std::chrono::hh_mm_ss clock(time - day);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                static_cast<int>(clock.seconds().count()));
  return text;
}

}  // namespace pellucora::updates
