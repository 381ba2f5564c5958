#include "url/form_urlencoded.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace pellucora::url {
namespace {

using testing::ElementsAreArray;

struct FormCase {
  const char* name;
  std::string_view input;
  NameValuePairs expected;
};

class FormUrlencodedParse : public testing::TestWithParam<FormCase> {};

TEST_P(FormUrlencodedParse, GivesPairsInOrder) {
  EXPECT_THAT(parse_form_urlencoded(GetParam().input), ElementsAreArray(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FormUrlencodedParse,
    testing::Values(
        FormCase{"empty_input", "", {}}, FormCase{"only_separators", "&&&", {}},
        FormCase{"empty_pieces_skipped", "&a=1&&b=2&", {{"a", "1"}, {"b", "2"}}},
        FormCase{"plus_is_space", "a+b=c+d", {{"a b", "c d"}}},
        FormCase{"encoded_plus_stays_plus", "a=%2B", {{"a", "+"}}},
        FormCase{"percent_escaped_name", "%75=x", {{"u", "x"}}},
        FormCase{"lower_and_upper_hex", "%c3%A9=%C3%a9", {{"\xC3\xA9", "\xC3\xA9"}}},
        FormCase{"split_at_first_equals", "a=b=c", {{"a", "b=c"}}},
        FormCase{"missing_equals_gives_empty_value", "abc", {{"abc", ""}}},
        FormCase{"empty_name", "=x", {{"", "x"}}}, FormCase{"lone_equals", "=", {{"", ""}}},
        FormCase{"bad_escapes_kept", "a=%&b=%z1&c=%4", {{"a", "%"}, {"b", "%z1"}, {"c", "%4"}}},
        FormCase{"decoded_invalid_utf8_replaced", "a=%FF%C3", {{"a", "\xEF\xBF\xBD\xEF\xBF\xBD"}}},
        FormCase{
            "raw_invalid_utf8_replaced", "\xC3(=\xE2\x82", {{"\xEF\xBF\xBD(", "\xEF\xBF\xBD"}}},
        FormCase{"truncated_sequence_then_ascii", "a=%E2%82x", {{"a", "\xEF\xBF\xBDx"}}},
        FormCase{"encoded_separators_are_data", "a=%26%3D", {{"a", "&="}}},
        FormCase{"repeated_names_kept", "u=1&u=2", {{"u", "1"}, {"u", "2"}}}),
    [](const testing::TestParamInfo<FormCase>& case_info) {
      return std::string(case_info.param.name);
    });

TEST(FirstValue, TakesTheFirstPairWithTheName) {
  const auto pairs = parse_form_urlencoded("x=0&u=first&u=second");
  EXPECT_EQ(first_value(pairs, "u"), "first");
}

TEST(FirstValue, NameMatchIsCaseSensitive) {
  EXPECT_EQ(first_value(parse_form_urlencoded("U=https://example.com/"), "u"), std::nullopt);
}

TEST(FirstValue, EmptyValueIsPresent) {
  EXPECT_EQ(first_value(parse_form_urlencoded("u="), "u"), "");
  EXPECT_EQ(first_value(parse_form_urlencoded("u"), "u"), "");
}

TEST(FirstValue, DecodesAWrappedUrl) {
  const auto pairs = parse_form_urlencoded("u=https%3A%2F%2Fexample.com%2Fa%3Fb%3D1%26c%3D2");
  EXPECT_EQ(first_value(pairs, "u"), "https://example.com/a?b=1&c=2");
}

}  // namespace
}  // namespace pellucora::url
