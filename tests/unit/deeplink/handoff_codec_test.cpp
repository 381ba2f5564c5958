/*
 * Tests the codec for a launch handed from a later copy of the program to the running one.
 * encode_handoff joins a working directory and the arguments into one payload. decode_handoff
 * splits a payload back according to the tag sent with it and refuses tags it does not know.
 */
#include "deeplink/handoff_codec.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/case_name.h"

namespace pellucora::deeplink {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using namespace std::string_literals;

TEST(EncodeHandoff, WritesTheDirectoryThenEachArgumentAfterANulWithNoTerminator) {
  // Each argument follows a NUL, so the empty argument shows as two NULs in a row, and nothing
  // follows the last argument.
  EXPECT_EQ(encode_handoff("/home/u", {"/usr/bin/app", "", "pellucora://auth?u=x"}),
            "/home/u\0/usr/bin/app\0\0pellucora://auth?u=x"s);
  EXPECT_EQ(encode_handoff("", {}), "");
  // Invalid bytes become the three UTF-8 bytes of U+FFFD, in the directory and in the arguments
  // alike.
  EXPECT_EQ(encode_handoff("/d\xFF", {"a\xC0"}), "/d\xEF\xBF\xBD\0a\xEF\xBF\xBD"s);
}

struct DecodeCase {
  const char* name;
  std::uint64_t tag;
  std::string payload;
  std::string directory;
  std::vector<std::string> arguments;
};

class DecodeHandoff : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeHandoff, SplitsAtEverySeparatorKeepingEmptyPieces) {
  const DecodeCase& c = GetParam();
  auto launch = decode_handoff(c.tag, c.payload);
  ASSERT_TRUE(launch.has_value());
  EXPECT_EQ(launch->working_directory, c.directory);
  EXPECT_THAT(launch->arguments, ElementsAreArray(c.arguments));
}

// Under tag 1543 the payload splits at every NUL: the first piece is the directory, and all later
// pieces, empty ones included, are arguments. Under tag 1542 the payload is cut at its first NUL
// and then split at "|", so "/w|/app\0|ignored" keeps only "/w" and "/app".
INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeHandoff,
    ::testing::Values(
        DecodeCase{"no_arguments", 1543, "/home/u\0/usr/bin/app"s, "/home/u", {"/usr/bin/app"}},
        DecodeCase{"link", 1543, "/w\0/app\0pellucora://auth?u=x"s, "/w",
                   {"/app", "pellucora://auth?u=x"}},
        DecodeCase{"empty_argument_kept", 1543, "/w\0/app\0\0--x"s, "/w", {"/app", "", "--x"}},
        DecodeCase{"trailing_empty_piece", 1543, "/w\0/app\0"s, "/w", {"/app", ""}},
        DecodeCase{"directory_only", 1543, "/w", "/w", {}},
        DecodeCase{"empty_payload", 1543, "", "", {}},
        DecodeCase{"invalid_utf8_replaced", 1543, "/w\0a\xFFz"s, "/w", {"a\xEF\xBF\xBDz"}},
        DecodeCase{"legacy_pipes", 1542, "/w|/app|pellucora://auth?u=x", "/w",
                   {"/app", "pellucora://auth?u=x"}},
        DecodeCase{"legacy_cut_at_nul", 1542, "/w|/app\0|ignored"s, "/w", {"/app"}},
        DecodeCase{"legacy_empty", 1542, "", "", {}}),
    testing_support::CaseName());

// Tags other than the two accepted ones, here 0 and 1544, give no launch.
TEST(DecodeHandoff, AnyOtherTagIsIgnored) {
  EXPECT_FALSE(decode_handoff(0, "/w\0/app"s).has_value());
  EXPECT_FALSE(decode_handoff(1544, "/w\0/app"s).has_value());
}

TEST(Handoff, RoundTripsWhatALaterLaunchSends) {
  // Spaces, an ampersand and an empty argument must all survive the round trip unchanged.
  std::vector<std::string> arguments{"/app", "--url=a b", "", "pellucora://auth?u=a&b"};
  auto launch = decode_handoff(handoff_tag, encode_handoff("/work dir", arguments));
  ASSERT_TRUE(launch.has_value());
  EXPECT_EQ(launch->working_directory, "/work dir");
  EXPECT_EQ(launch->arguments, arguments);
}

}  // namespace
}  // namespace pellucora::deeplink
