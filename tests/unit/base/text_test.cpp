/*
 * Pins the edge cases of three text helpers: line splitting, placeholder filling and replacement.
 */
#include "base/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pellucora {
namespace {

using Lines = std::vector<std::string_view>;

TEST(SplitLines, FinalLineFeedEndsTheLastLineAndCarriageReturnsBeforeLineFeedsGo) {
  EXPECT_EQ(split_lines(""), Lines{});
  EXPECT_EQ(split_lines("one"), Lines{"one"});
  EXPECT_EQ(split_lines("one\n"), Lines{"one"});
  EXPECT_EQ(split_lines("one\r\ntwo\r\n"), (Lines{"one", "two"}));
  EXPECT_EQ(split_lines("one\n\ntwo"), (Lines{"one", "", "two"}));
  EXPECT_EQ(split_lines("\n"), Lines{""});
  // A carriage return is dropped only before a line feed; lone ones stay inside the line.
  EXPECT_EQ(split_lines("a\rb\r"), Lines{"a\rb\r"});
}

TEST(Fill, EachPlaceholderTakesTheNextValueAndSurplusOnesStay) {
  EXPECT_EQ(fill("{} of {}", {"1", "2"}), "1 of 2");
  EXPECT_EQ(fill("{} and {}", {"x"}), "x and {}");
}

TEST(ReplaceAll, ReplacesLeftToRightWithoutRescanningTheReplacement) {
  std::string text = "aaa";
  // Each "a" becomes "aa" exactly once, so three become six instead of growing without end.
  replace_all(text, "a", "aa");
  EXPECT_EQ(text, "aaaaaa");
}

}  // namespace
}  // namespace pellucora
