#include "shell/site_records.h"

#include <gtest/gtest.h>

#include <string>

#include "support/case_name.h"

namespace pellucora::shell {
namespace {

constexpr const char* origin = "http://127.0.0.1:8080";

TEST(PermissionAnswers, RoundTripThroughTheFile) {
  PermissionAnswers answers{{{origin, SitePermission::notifications}, true},
                            {{origin, SitePermission::clipboard_read}, false},
                            {{"https://app.example", SitePermission::camera}, true}};
  std::string text = write_permission_answers(answers);
  EXPECT_EQ(text,
            "pellucora-site-permissions 1\n"
            "http://127.0.0.1:8080\tnotifications\tallow\n"
            "http://127.0.0.1:8080\tclipboard-read\tdeny\n"
            "https://app.example\tcamera\tallow\n");
  EXPECT_EQ(read_permission_answers(text), answers);
}

struct CorruptCase {
  const char* name;
  std::string text;
};

class CorruptPermissionFile : public ::testing::TestWithParam<CorruptCase> {};

// A damaged file never grants: every row carries an "allow" that must not survive.
TEST_P(CorruptPermissionFile, GivesNoAnswers) {
  EXPECT_TRUE(read_permission_answers(GetParam().text).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CorruptPermissionFile,
    ::testing::Values(
        CorruptCase{"Empty", ""},
        CorruptCase{"OtherVersion", "pellucora-site-permissions 2\nhttp://a.example\tcamera\tallow\n"},
        CorruptCase{"NoHeader", "http://a.example\tcamera\tallow\n"},
        CorruptCase{"TruncatedLastLine", "pellucora-site-permissions 1\nhttp://a.example\tcamera\tallow"},
        CorruptCase{"BrokenLineAfterAGoodOne",
                    "pellucora-site-permissions 1\nhttp://a.example\tcamera\tallow\ngarbage\n"},
        CorruptCase{"UnknownPermission", "pellucora-site-permissions 1\nhttp://a.example\tusb\tallow\n"},
        CorruptCase{"UnknownAnswer", "pellucora-site-permissions 1\nhttp://a.example\tcamera\tyes\n"},
        CorruptCase{"ExtraField", "pellucora-site-permissions 1\nhttp://a.example\tcamera\tallow\tx\n"},
        CorruptCase{"NotAnOrigin", "pellucora-site-permissions 1\na.example\tcamera\tallow\n"},
        CorruptCase{"BinaryNoise", std::string("\0\xff\x13pellucora", 12)}),
    testing_support::CaseName());

TEST(PermissionQuestion, NamesOriginAndPermission) {
  EXPECT_EQ(permission_question(origin, SitePermission::notifications),
            "Allow http://127.0.0.1:8080 to show notifications?");
  EXPECT_EQ(permission_question(origin, SitePermission::clipboard_read),
            "Allow http://127.0.0.1:8080 to read your clipboard?");
}

TEST(ZoomLevels, RoundTripThroughTheFile) {
  ZoomLevels levels{{origin, 1.25}, {"https://app.example", 0.8}};
  std::string text = write_zoom_levels(levels);
  EXPECT_EQ(text, "pellucora-zoom-levels 1\nhttp://127.0.0.1:8080\t1.25\nhttps://app.example\t0.8\n");
  EXPECT_EQ(read_zoom_levels(text), levels);
}

TEST(ZoomLevels, AFileThatDoesNotReadExactlyGivesNoLevels) {
  for (const char* text : {"", "pellucora-zoom-levels 2\nhttp://a.example\t1.5\n",
                           "pellucora-zoom-levels 1\nhttp://a.example\tbig\n",
                           "pellucora-zoom-levels 1\nhttp://a.example\t1.5x\n",
                           "pellucora-zoom-levels 1\nhttp://a.example\t40\n",
                           "pellucora-zoom-levels 1\nhttp://a.example\tnan\n",
                           "pellucora-zoom-levels 1\nhttp://a.example\t1.\n",
                           "pellucora-zoom-levels 1\nhttp://a.example\t-1\n"}) {
    EXPECT_TRUE(read_zoom_levels(text).empty()) << text;
  }
}

TEST(ZoomSteps, GoUpAndDownThroughTheStepsAndStopAtTheEnds) {
  EXPECT_DOUBLE_EQ(zoomed_in(1.0), 1.1);
  EXPECT_DOUBLE_EQ(zoomed_out(1.0), 0.9);
  EXPECT_DOUBLE_EQ(zoomed_out(zoomed_in(1.0)), 1.0);
  // Between two steps (a level from an older file): the next step in that direction.
  EXPECT_DOUBLE_EQ(zoomed_in(1.3), 1.5);
  EXPECT_DOUBLE_EQ(zoomed_out(1.3), 1.25);
  EXPECT_DOUBLE_EQ(zoomed_in(max_zoom_level), max_zoom_level);
  EXPECT_DOUBLE_EQ(zoomed_out(min_zoom_level), min_zoom_level);
}

}  // namespace
}  // namespace pellucora::shell
