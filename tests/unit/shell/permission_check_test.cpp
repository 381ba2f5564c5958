#include "shell/permission_check.h"

#include <gtest/gtest.h>

#include "support/case_name.h"

namespace pellucora::shell {
namespace {

const LocalContentOrigin local{"http", "pellucora.localhost", {"asset"}};

PermissionSet program_like_set() {
  PermissionSet set;
  set.grants["plugin:updater|check"] = {Grant{{"main"}, {}, std::nullopt}};
  set.grants["plugin:process|restart"] = {Grant{{"main"}, {}, std::nullopt}};
  set.grants["plugin:window|title"] = {Grant{{"win-*"}, {"view-?"}, std::nullopt}};
  set.grants["plugin:remote|ping"] = {Grant{{"main"}, {}, "https://app.example.com/*"}};
  set.grants["plugin:denied|thing"] = {Grant{{"*"}, {}, std::nullopt}};
  set.denials["plugin:denied|thing"] = {Grant{{"main"}, {}, std::nullopt}};
  return set;
}

struct CheckCase {
  const char* name;
  std::string identifier;
  std::string window;
  std::string view;
  std::string page;
  std::string refusal;  // empty: allowed
};

class CheckPermission : public ::testing::TestWithParam<CheckCase> {};

TEST_P(CheckPermission, AllowsOrRefusesWithTheTextThePageSees) {
  const CheckCase& c = GetParam();
  auto verdict = check_permission(program_like_set(), local, {c.identifier, c.window, c.view, c.page});
  if (c.refusal.empty()) {
    EXPECT_TRUE(verdict.has_value()) << verdict.error().message;
  } else {
    ASSERT_FALSE(verdict.has_value());
    EXPECT_EQ(verdict.error().message, c.refusal);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, CheckPermission,
    ::testing::Values(
        CheckCase{"local_page_main_window", "plugin:updater|check", "main", "main",
                  "http://pellucora.localhost/index.html", ""},
        CheckCase{"local_page_other_window", "plugin:process|restart", "settings", "settings",
                  "http://pellucora.localhost/", "Command plugin:process|restart not allowed by ACL"},
        CheckCase{"hosted_page_main_window", "plugin:updater|check", "main", "main",
                  "https://app.example.com/desktop", "Command plugin:updater|check not allowed by ACL"},
        CheckCase{"handler_host_is_local", "plugin:updater|check", "main", "main",
                  "http://asset.localhost/x", ""},
        CheckCase{"unregistered_handler_host", "plugin:updater|check", "main", "main",
                  "http://other.localhost/x", "Command plugin:updater|check not allowed by ACL"},
        CheckCase{"other_scheme_same_host", "plugin:updater|check", "main", "main",
                  "https://pellucora.localhost/", "Command plugin:updater|check not allowed by ACL"},
        CheckCase{"unparsable_page_url", "plugin:updater|check", "main", "main", "not a url",
                  "Command plugin:updater|check not allowed by ACL"},
        CheckCase{"ungranted_plugin_command", "plugin:opener|open_url", "main", "main",
                  "http://pellucora.localhost/", "Command plugin:opener|open_url not allowed by ACL"},
        CheckCase{"window_glob", "plugin:window|title", "win-7", "x", "http://pellucora.localhost/", ""},
        CheckCase{"view_glob", "plugin:window|title", "x", "view-1", "http://pellucora.localhost/", ""},
        CheckCase{"view_glob_one_character_only", "plugin:window|title", "x", "view-12",
                  "http://pellucora.localhost/", "Command plugin:window|title not allowed by ACL"},
        CheckCase{"remote_grant_matching_page", "plugin:remote|ping", "main", "main",
                  "https://app.example.com/desktop", ""},
        CheckCase{"remote_grant_not_for_local_page", "plugin:remote|ping", "main", "main",
                  "http://pellucora.localhost/", "Command plugin:remote|ping not allowed by ACL"},
        CheckCase{"denial_wins", "plugin:denied|thing", "main", "main", "http://pellucora.localhost/",
                  "Command plugin:denied|thing not allowed by ACL"},
        CheckCase{"denial_for_other_window_only", "plugin:denied|thing", "other", "other",
                  "http://pellucora.localhost/", ""},
        CheckCase{"not_plugin_is_not_held_against_the_set", "save_file", "main", "main",
                  "https://app.example.com/", ""},
        CheckCase{"channel_fetch_is_exempt", std::string(channel_fetch_command), "x", "x",
                  "https://app.example.com/", ""}),
    testing_support::CaseName());

TEST(GlobMatches, StarsAndQuestionMarks) {
  EXPECT_TRUE(glob_matches("main", "main"));
  EXPECT_FALSE(glob_matches("main", "main2"));
  EXPECT_TRUE(glob_matches("*", ""));
  EXPECT_TRUE(glob_matches("a*b*c", "aXbYYc"));
  EXPECT_FALSE(glob_matches("a*b*c", "aXbYY"));
  EXPECT_TRUE(glob_matches("?ain", "main"));
  EXPECT_FALSE(glob_matches("?", ""));
  EXPECT_TRUE(glob_matches("https://app.example.com/*", "https://app.example.com/a/b"));
}

}  // namespace
}  // namespace pellucora::shell
