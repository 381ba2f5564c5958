/*
 * Table test for to_valid_utf8 and is_valid_utf8: each row gives an input and its repair, and an
 * input counts as valid exactly when the repair leaves it unchanged.
 */
#include "base/utf8.h"

#include <gtest/gtest.h>
#include "support/case_name.h"

namespace pellucora {
namespace {

struct Utf8Case {
  const char* name;
  std::string input;
  std::string repaired;
};

class Utf8 : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8, RepairsInvalidSequencesWithOneReplacementPerMaximalSubpart) {
  const Utf8Case& c = GetParam();
  EXPECT_EQ(to_valid_utf8(c.input), c.repaired);
  EXPECT_EQ(is_valid_utf8(c.input), c.input == c.repaired);
}

const std::string fffd = "\xEF\xBF\xBD";

// A truncated sequence such as E2 82 is one maximal subpart and gets one U+FFFD. Bytes that cannot
// start or continue a valid sequence each get their own: the overlong C0 AF gives two, the
// surrogate ED A0 80 gives three, and F4 90 80 80, above U+10FFFF, gives four. An embedded NUL is
// valid and kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8,
    ::testing::Values(Utf8Case{"ascii", "abc", "abc"},
                      Utf8Case{"multibyte", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
                               "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
                      Utf8Case{"lone_continuation", "a\x80z", "a" + fffd + "z"},
                      Utf8Case{"truncated_three_byte", "\xE2\x82", fffd},
                      Utf8Case{"truncated_then_ascii", "\xE2\x82z", fffd + "z"},
                      Utf8Case{"overlong", "\xC0\xAF", fffd + fffd},
                      Utf8Case{"surrogate", "\xED\xA0\x80", fffd + fffd + fffd},
                      Utf8Case{"above_max", "\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},
                      Utf8Case{"invalid_lead", "\xFF", fffd},
                      Utf8Case{"embedded_nul", std::string("a\0b", 3), std::string("a\0b", 3)}),
    testing_support::CaseName());

}  // namespace
}  // namespace pellucora
