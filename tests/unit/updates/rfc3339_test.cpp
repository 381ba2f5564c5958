/*
 * Checks parse_rfc3339 and format_rfc3339_utc. Accepted texts must yield every DateTime field,
 * listed as year, month, day, hour, minute, second, nanoseconds and offset in minutes. Refused
 * texts need only give a non-empty reason, except for the date-only case, whose wording is
 * checked. Formatted cases go from Unix seconds to text and back through the parser, so both
 * functions are held to the same format.
 */
#include "updates/formats/rfc3339.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace pellucora::updates {
namespace {

struct AcceptedCase {
  const char* name;
  std::string_view text;
  DateTime expected;
};

class Rfc3339Accepted : public testing::TestWithParam<AcceptedCase> {};

TEST_P(Rfc3339Accepted, ReadsEveryField) {
  auto parsed = parse_rfc3339(GetParam().text);
  ASSERT_TRUE(parsed) << parsed.error().message;
  EXPECT_EQ(*parsed, GetParam().expected);
}

// Worked values: +05:30 gives 5*60+30 = 330 minutes and -08:00 gives -480. .52 is scaled to
// 520000000 nanoseconds, and a fraction past nine digits is cut, not rounded, so .1234567891 keeps
// 123456789. -00:00 reads as offset 0, second 60 is allowed as a leap second, and lowercase t and
// z are accepted.
INSTANTIATE_TEST_SUITE_P(
    Cases, Rfc3339Accepted,
    testing::Values(
        AcceptedCase{"utc_z", "2024-05-01T12:30:45Z", {2024, 5, 1, 12, 30, 45, 0, 0}},
        AcceptedCase{"lower_case_t_and_z", "2024-05-01t12:30:45z", {2024, 5, 1, 12, 30, 45, 0, 0}},
        AcceptedCase{
            "positive_offset", "1985-04-12T23:20:50+05:30", {1985, 4, 12, 23, 20, 50, 0, 330}},
        AcceptedCase{
            "negative_offset", "1996-12-19T16:39:57-08:00", {1996, 12, 19, 16, 39, 57, 0, -480}},
        AcceptedCase{
            "unknown_local_offset", "2024-01-01T00:00:00-00:00", {2024, 1, 1, 0, 0, 0, 0, 0}},
        AcceptedCase{
            "fraction", "1985-04-12T23:20:50.52Z", {1985, 4, 12, 23, 20, 50, 520000000, 0}},
        AcceptedCase{"long_fraction_truncated",
                     "2024-05-01T00:00:00.1234567891Z",
                     {2024, 5, 1, 0, 0, 0, 123456789, 0}},
        AcceptedCase{"leap_second", "1990-12-31T23:59:60Z", {1990, 12, 31, 23, 59, 60, 0, 0}},
        AcceptedCase{"leap_day", "2024-02-29T00:00:00Z", {2024, 2, 29, 0, 0, 0, 0, 0}},
        AcceptedCase{"leap_day_400", "2000-02-29T00:00:00Z", {2000, 2, 29, 0, 0, 0, 0, 0}}),
    testing_support::CaseName());

struct RefusedCase {
  const char* name;
  std::string_view text;
};

class Rfc3339Refused : public testing::TestWithParam<RefusedCase> {};

TEST_P(Rfc3339Refused, GivesAReason) {
  auto parsed = parse_rfc3339(GetParam().text);
  ASSERT_FALSE(parsed);
  EXPECT_FALSE(parsed.error().message.empty());
}

// Refused rows cover the calendar (Gregorian leap years, so 1900-02-29 fails while 2000-02-29
// passes above), field ranges up to second 60 and offset hour 23, fixed-width digits, a required T
// and offset, a colon inside the offset, and no trailing text.
INSTANTIATE_TEST_SUITE_P(
    Cases, Rfc3339Refused,
    testing::Values(RefusedCase{"date_alone", "2024-05-01"}, RefusedCase{"time_alone", "12:30:45Z"},
                    RefusedCase{"no_offset", "2024-05-01T12:30:45"},
                    RefusedCase{"space_separator", "2024-05-01 12:30:45Z"},
                    RefusedCase{"month_13", "2024-13-01T00:00:00Z"},
                    RefusedCase{"day_zero", "2024-05-00T00:00:00Z"},
                    RefusedCase{"april_31", "2024-04-31T00:00:00Z"},
                    RefusedCase{"february_29_common_year", "2023-02-29T00:00:00Z"},
                    RefusedCase{"february_29_century", "1900-02-29T00:00:00Z"},
                    RefusedCase{"hour_24", "2024-05-01T24:00:00Z"},
                    RefusedCase{"minute_60", "2024-05-01T00:60:00Z"},
                    RefusedCase{"second_61", "2024-05-01T00:00:61Z"},
                    RefusedCase{"empty_fraction", "2024-05-01T00:00:00.Z"},
                    RefusedCase{"offset_without_colon", "2024-05-01T00:00:00+0100"},
                    RefusedCase{"offset_hour_24", "2024-05-01T00:00:00+24:00"},
                    RefusedCase{"two_digit_year", "24-05-01T00:00:00Z"},
                    RefusedCase{"single_digit_month", "2024-5-01T00:00:00Z"},
                    RefusedCase{"trailing_text", "2024-05-01T00:00:00Zx"},
                    RefusedCase{"empty", ""}),
    testing_support::CaseName());

// The table test only asks for some reason; this one pins the wording that read_release_manifest
// also carries for a bare date in pub_date.
TEST(Rfc3339, DateAloneIsNamedInTheReason) {
  auto parsed = parse_rfc3339("2024-05-01");
  ASSERT_FALSE(parsed);
  EXPECT_NE(parsed.error().message.find("without a time"), std::string::npos);
}

struct FormattedCase {
  const char* name;
  std::int64_t unix_seconds;
  std::string_view text;
};

class Rfc3339Formatted : public testing::TestWithParam<FormattedCase> {};

// The round trip must read back offset 0, because the formatter writes UTC with Z.
TEST_P(Rfc3339Formatted, WritesUtcWithZAndReadsBack) {
  const std::chrono::sys_seconds time{std::chrono::seconds(GetParam().unix_seconds)};
  const std::string text = format_rfc3339_utc(time);
  EXPECT_EQ(text, GetParam().text);
  auto parsed = parse_rfc3339(text);
  ASSERT_TRUE(parsed) << parsed.error().message;
  EXPECT_EQ(parsed->offset_minutes, 0);
}

// -1 must land on the last second of 1969, so the conversion must round toward earlier days rather
// than toward zero. padded_fields checks that single-digit fields get a leading zero.
INSTANTIATE_TEST_SUITE_P(
    Cases, Rfc3339Formatted,
    testing::Values(FormattedCase{"epoch", 0, "1970-01-01T00:00:00Z"},
                    FormattedCase{"leap_day", 1709251199, "2024-02-29T23:59:59Z"},
                    FormattedCase{"padded_fields", 1765530245, "2025-12-12T09:04:05Z"},
                    FormattedCase{"before_the_epoch", -1, "1969-12-31T23:59:59Z"}),
    testing_support::CaseName());

}  // namespace
}  // namespace pellucora::updates
