/*
 * Table test for escape_diagnostic, which turns one event's text into a single log line; each row
 * gives the input and the exact line expected.
 */
#include "base/diagnostic.h"

#include <gtest/gtest.h>
#include "support/case_name.h"

namespace pellucora {
namespace {

struct EscapeCase {
  const char* name;
  std::string text;
  std::string line;
};

class DiagnosticEscape : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(DiagnosticEscape, KeepsOneEventOnOneLine) {
  const EscapeCase& c = GetParam();
  EXPECT_EQ(escape_diagnostic(c.text), c.line);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DiagnosticEscape,
    ::testing::Values(
        EscapeCase{"ordinary_text_stays_exact",
                   "rejected shim-wrapped url: /settings?a=1&b=%0A",
                   "rejected shim-wrapped url: /settings?a=1&b=%0A"},
        EscapeCase{"backslashes_and_unicode_stay_exact",
                   "update check failed: C:\\Temp\\Pellucora \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
                   "update check failed: C:\\Temp\\Pellucora \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
        EscapeCase{"line_feed_cannot_start_a_forged_line",
                   "rejected shim-wrapped url: \nupdate check failed: forged",
                   "rejected shim-wrapped url: \\nupdate check failed: forged"},
        EscapeCase{"carriage_return_and_tab", "a\rb\tc", "a\\rb\\tc"},
        EscapeCase{"other_c0_controls_and_del", std::string("\x00\x1b[2K\x0b\x0c\x7f", 8),
                   "\\x00\\x1b[2K\\x0b\\x0c\\x7f"},
        EscapeCase{"c1_controls", "a\xC2\x85z\xC2\x80\xC2\x9f", "a\\u0085z\\u0080\\u009f"},
        EscapeCase{"first_character_after_c1_stays", "\xC2\xA0", "\xC2\xA0"},
        EscapeCase{"line_and_paragraph_separators", "a\xE2\x80\xA8z\xE2\x80\xA9",
                   "a\\u2028z\\u2029"},
        EscapeCase{"neighbours_of_the_separators_stay", "\xE2\x80\xA7\xE2\x80\xAA",
                   "\xE2\x80\xA7\xE2\x80\xAA"},
        EscapeCase{"bytes_that_are_not_utf8", "a\x9b" "1m\xE2\x80z\xFF",
                   "a\\x9b1m\\xe2\\x80z\\xff"}),
    testing_support::CaseName());

}  // namespace
}  // namespace pellucora
