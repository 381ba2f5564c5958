/*
 * Checks parse_semver and the orderings on SemVer. Accepted texts must fill major, minor, patch,
 * the pre-release identifiers and the build identifiers, and to_string must give the text back
 * unchanged. Refused texts must give a message quoting the input. compare_precedence ignores build
 * metadata, compare_with_build breaks its ties using the build identifiers, and operator==
 * compares every part, including the build.
 */
#include "updates/formats/semver.h"

#include <gtest/gtest.h>

#include <vector>

#include "test_support.h"

namespace pellucora::updates {
namespace {

struct ParseCase {
  const char* name;
  std::string_view text;
  SemVer expected;
};

class SemVerParse : public testing::TestWithParam<ParseCase> {};

TEST_P(SemVerParse, ReadsEveryPartAndWritesItBack) {
  auto parsed = parse_semver(GetParam().text);
  ASSERT_TRUE(parsed) << parsed.error().message;
  EXPECT_EQ(*parsed, GetParam().expected);
  EXPECT_EQ(parsed->to_string(), GetParam().text);
}

// Each of major, minor and patch holds up to the 64-bit unsigned maximum. Hyphens are ordinary
// identifier characters, so 1.0.0--x has the single pre-release identifier -x. Leading zeros are
// allowed in build identifiers but not in numeric pre-release ones.
INSTANTIATE_TEST_SUITE_P(
    Cases, SemVerParse,
    testing::Values(ParseCase{"plain", "0.4.0", {0, 4, 0, {}, {}}},
                    ParseCase{"large_numbers",
                              "18446744073709551615.10.200",
                              {18446744073709551615ull, 10, 200, {}, {}}},
                    ParseCase{"pre_release_identifiers",
                              "1.0.0-alpha.1.x-y",
                              {1, 0, 0, {"alpha", "1", "x-y"}, {}}},
                    ParseCase{"pre_release_zero", "1.0.0-0", {1, 0, 0, {"0"}, {}}},
                    ParseCase{"build_only", "0.4.0+1", {0, 4, 0, {}, {"1"}}},
                    ParseCase{"build_leading_zeros_allowed",
                              "1.0.0+001.sha-5114f85",
                              {1, 0, 0, {}, {"001", "sha-5114f85"}}},
                    ParseCase{"pre_release_and_build",
                              "1.0.0-rc.1+build.5",
                              {1, 0, 0, {"rc", "1"}, {"build", "5"}}},
                    ParseCase{"hyphen_in_build", "1.0.0+a-b", {1, 0, 0, {}, {"a-b"}}},
                    ParseCase{"hyphen_leading_pre_release", "1.0.0--x", {1, 0, 0, {"-x"}, {}}}),
    testing_support::CaseName());

struct RefusedCase {
  const char* name;
  std::string_view text;
};

class SemVerRefused : public testing::TestWithParam<RefusedCase> {};

// The message must contain the input text itself, so a refusal names what it refused; the empty
// case passes this check trivially, since every string contains the empty string.
TEST_P(SemVerRefused, GivesAReason) {
  auto parsed = parse_semver(GetParam().text);
  ASSERT_FALSE(parsed);
  EXPECT_NE(parsed.error().message.find(std::string(GetParam().text)), std::string::npos)
      << parsed.error().message;
}

// 18446744073709551616 is one past the maximum accepted above, so overflow must be refused rather
// than wrapped.
INSTANTIATE_TEST_SUITE_P(
    Cases, SemVerRefused,
    testing::Values(
        RefusedCase{"two_parts", "0.5"}, RefusedCase{"four_parts", "1.2.3.4"},
        RefusedCase{"empty", ""}, RefusedCase{"leading_v", "v1.0.0"},
        RefusedCase{"leading_zero_major", "01.0.0"}, RefusedCase{"leading_zero_patch", "1.0.00"},
        RefusedCase{"leading_zero_numeric_pre_release", "1.0.0-01"},
        RefusedCase{"empty_pre_release", "1.0.0-"}, RefusedCase{"empty_build", "1.0.0+"},
        RefusedCase{"empty_identifier", "1.0.0-a..b"}, RefusedCase{"bad_character", "1.0.0-a_b"},
        RefusedCase{"space_inside", "1.0.0 "}, RefusedCase{"empty_minor", "1..0"},
        RefusedCase{"sign", "+1.0.0"}, RefusedCase{"too_large", "18446744073709551616.0.0"},
        RefusedCase{"second_plus", "1.0.0+a+b"}),
    testing_support::CaseName());

// Parses text for the comparison tests; a bad literal records a non-fatal failure and yields a
// default SemVer, so the loop keeps running.
SemVer v(std::string_view text) {
  auto parsed = parse_semver(text);
  EXPECT_TRUE(parsed) << text;
  return parsed.value_or(SemVer{});
}

// The ordering example of https://semver.org/spec/v2.0.0.html#spec-item-11, plus numeric sizes.
TEST(SemVerPrecedence, FollowsTheStandardsChain) {
  const std::vector<std::string_view> ascending = {
      "1.0.0-alpha",  "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta",
      "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1",       "1.0.0",
      "1.0.1",        "1.1.0",         "1.10.0",           "2.0.0"};
  // Checks each neighbouring pair both ways. This covers numeric identifiers ordered by value
  // (beta.2 below beta.11), numeric below alphanumeric (alpha.1 below alpha.beta), a shorter list
  // below a longer one, and a release above its pre-releases.
  for (std::size_t i = 0; i + 1 < ascending.size(); ++i) {
    EXPECT_TRUE(compare_precedence(v(ascending[i]), v(ascending[i + 1])) < 0)
        << ascending[i] << " < " << ascending[i + 1];
    EXPECT_TRUE(compare_precedence(v(ascending[i + 1]), v(ascending[i])) > 0);
  }
}

TEST(SemVerPrecedence, IgnoresBuildMetadata) {
  EXPECT_TRUE(compare_precedence(v("1.0.0+a"), v("1.0.0+b")) == 0);
  EXPECT_TRUE(compare_precedence(v("1.0.0-rc.1+x"), v("1.0.0-rc.1")) == 0);
}

// The identifiers have 20 and 21 digits, beyond 64 bits, yet must still compare by value; a plain
// text comparison would put 99999999999999999999 above 100000000000000000000.
TEST(SemVerPrecedence, NumericIdentifiersBeyond64Bits) {
  EXPECT_TRUE(
      compare_precedence(v("1.0.0-99999999999999999999"), v("1.0.0-100000000000000000000")) < 0);
}

struct TieBreakCase {
  const char* name;
  std::string_view lower;
  std::string_view higher;
};

class SemVerBuildTieBreak : public testing::TestWithParam<TieBreakCase> {};

TEST_P(SemVerBuildTieBreak, OrdersByBuildWhenPrecedenceIsEqual) {
  EXPECT_TRUE(compare_with_build(v(GetParam().lower), v(GetParam().higher)) < 0);
  EXPECT_TRUE(compare_with_build(v(GetParam().higher), v(GetParam().lower)) > 0);
}

// Build identifiers are compared like pre-release ones, with no build lowest. ASCII order puts B
// (66) below a (97). When two numeric identifiers have equal value, as 01 and 1 do, the one with
// leading zeros comes first. Precedence decides before the build does.
INSTANTIATE_TEST_SUITE_P(
    Cases, SemVerBuildTieBreak,
    testing::Values(TieBreakCase{"none_is_lowest", "0.4.0", "0.4.0+1"},
                    TieBreakCase{"numeric_by_value", "0.4.0+2", "0.4.0+10"},
                    TieBreakCase{"numeric_below_alphanumeric", "0.4.0+9", "0.4.0+a"},
                    TieBreakCase{"ascii_order", "0.4.0+B", "0.4.0+a"},
                    TieBreakCase{"shorter_list_lower", "0.4.0+a", "0.4.0+a.1"},
                    TieBreakCase{"leading_zeros_after_equal_value", "0.4.0+01", "0.4.0+1"},
                    TieBreakCase{"precedence_first", "0.4.0-rc.1+zzz", "0.4.0"},
                    TieBreakCase{"pre_release_with_build", "0.4.0-rc.1", "0.4.0-rc.1+1"}),
    testing_support::CaseName());

// Equality looks at the build text as written, so 01 and 1 differ, and an absent build differs
// from +0; compare_with_build still gives 0 for identical versions.
TEST(SemVerEquality, IncludesBuildMetadata) {
  EXPECT_EQ(v("1.2.3-rc.1+b.7"), v("1.2.3-rc.1+b.7"));
  EXPECT_NE(v("1.2.3+b.7"), v("1.2.3+b.8"));
  EXPECT_NE(v("1.2.3+01"), v("1.2.3+1"));
  EXPECT_NE(v("1.2.3"), v("1.2.3+0"));
  EXPECT_TRUE(compare_with_build(v("1.2.3+b.7"), v("1.2.3+b.7")) == 0);
}

}  // namespace
}  // namespace pellucora::updates
