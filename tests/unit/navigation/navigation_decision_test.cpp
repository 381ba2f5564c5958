#include "navigation/navigation_decision.h"
#include "navigation/navigation_hook.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>

#include "base/names.h"
#include "navigation/external_opening.h"
#include "platform/headless/headless_platform.h"
#include "shell/builder.h"
#include "shell/services/opener_service.h"
#include "support/case_name.h"

namespace pellucora::navigation {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr std::string_view allowed = "https://app.example.com";

struct DecisionCase {
  const char* name;
  std::string target;
  bool proceeds;
  std::optional<std::string> opened;  // what reaches the external opener
  std::string line;                   // diagnostic output, empty for none
};

class DecideNavigation : public ::testing::TestWithParam<DecisionCase> {};

TEST_P(DecideNavigation, FollowsTheDecisionTable) {
  const DecisionCase& c = GetParam();
  auto target = url::parse(c.target);
  ASSERT_TRUE(target.has_value()) << c.target;
  std::vector<std::string> opened;
  ::testing::internal::CaptureStderr();
  bool proceeds = decide_navigation(*target, allowed,
                                    [&opened](const std::string& text) { opened.push_back(text); });
  std::string written = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(proceeds, c.proceeds);
  if (c.opened) {
    EXPECT_THAT(opened, ElementsAre(*c.opened));
  } else {
    EXPECT_THAT(opened, IsEmpty());
  }
  EXPECT_EQ(written, c.line.empty() ? "" : c.line + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Table, DecideNavigation,
    ::testing::Values(
        DecisionCase{"same_origin", "https://app.example.com/desktop?x=1#y", true, {}, ""},
        DecisionCase{"upper_case_host", "https://APP.Example.com/", true, {}, ""},
        DecisionCase{"explicit_default_port", "https://app.example.com:443/a", true, {}, ""},
        DecisionCase{"credentials_ignored", "https://u:p@app.example.com/", true, {}, ""},
        DecisionCase{"other_scheme_same_host", "http://app.example.com/a", false,
                     "http://app.example.com/a", ""},
        DecisionCase{"other_port_same_host", "https://app.example.com:8443/a", false,
                     "https://app.example.com:8443/a", ""},
        DecisionCase{"other_origin", "https://elsewhere.example/x", false,
                     "https://elsewhere.example/x", ""},
        DecisionCase{"mailto", "mailto:someone@example.com", false, "mailto:someone@example.com",
                     ""},
        DecisionCase{"bare_mailto", "mailto:", false, "mailto:", ""},
        DecisionCase{"tel", "tel:+15551234", false, "tel:+15551234", ""},
        DecisionCase{"sms", "sms:+15551234", false, "sms:+15551234", ""},
        DecisionCase{"wrapped_web", "pellucora://open?u=https%3A%2F%2Fother.example%2Fa%3Fb%3Dc",
                     false, "https://other.example/a?b=c", ""},
        DecisionCase{"wrapped_same_origin_still_opens",
                     "pellucora://open?u=https%3A%2F%2Fapp.example.com%2Finstall", false,
                     "https://app.example.com/install", ""},
        DecisionCase{"wrapped_empty", "pellucora://open?u=", false, {},
                     "rejected shim-wrapped url: "},
        DecisionCase{"wrapped_first_u_only",
                     "pellucora://open?u=tel%3A1&u=https%3A%2F%2Fb.example", false, "tel:1", ""},
        DecisionCase{"wrapped_first_u_bad_second_good",
                     "pellucora://open?u=%2Fx&u=https%3A%2F%2Fb.example", false, {},
                     "rejected shim-wrapped url: /x"},
        DecisionCase{"upper_case_U_is_not_u", "pellucora://open?U=tel%3A1", false, {}, ""},
        DecisionCase{"encoded_name_counts", "pellucora://open?%75=tel%3A1", false, "tel:1", ""},
        DecisionCase{"host_OPEN", "pellucora://OPEN?u=tel%3A1", false, {}, ""},
        DecisionCase{"no_host", "pellucora:open?u=tel%3A1", false, {}, ""},
        DecisionCase{"path_after_open", "pellucora://open/any/path?u=tel%3A1", false, "tel:1", ""},
        DecisionCase{"no_query", "pellucora://open", false, {}, ""},
        DecisionCase{"upper_case_wrapped_scheme_kept",
                     "pellucora://open?u=MAILTO%3AJoe%40Example.com", false,
                     "MAILTO:Joe@Example.com", ""},
        DecisionCase{"spaces_around_wrapped_kept", "pellucora://open?u=%20tel%3A1%20", false,
                     " tel:1 ", ""},
        DecisionCase{"plus_is_space", "pellucora://open?u=+tel%3A1", false, " tel:1", ""},
        DecisionCase{"wrapped_relative", "pellucora://open?u=%2Fsettings", false, {},
                     "rejected shim-wrapped url: /settings"},
        DecisionCase{"wrapped_javascript", "pellucora://open?u=javascript%3Aalert(1)", false, {},
                     "rejected shim-wrapped url: javascript:alert(1)"},
        DecisionCase{"wrapped_file", "pellucora://open?u=file%3A%2F%2F%2Fetc%2Fpasswd", false, {},
                     "rejected shim-wrapped url: file:///etc/passwd"},
        DecisionCase{"auth_host_from_page", "pellucora://auth?u=https%3A%2F%2Fapp.example.com%2Fsignin",
                     false, {}, ""},
        DecisionCase{"about_blank", "about:blank", false, {},
                     "blocked navigation to unsupported scheme: about"},
        DecisionCase{"data", "data:text/html,hi", false, {},
                     "blocked navigation to unsupported scheme: data"},
        DecisionCase{"blob", "blob:https://app.example.com/1234", false, {},
                     "blocked navigation to unsupported scheme: blob"},
        DecisionCase{"file", "file:///etc/passwd", false, {},
                     "blocked navigation to unsupported scheme: file"},
        DecisionCase{"ftp", "ftp://files.example.com/", false, {},
                     "blocked navigation to unsupported scheme: ftp"},
        DecisionCase{"custom", "zoommtg://join?x", false, {},
                     "blocked navigation to unsupported scheme: zoommtg"}),
    testing_support::CaseName());

TEST(IsExternalTarget, AcceptsOnlyAbsoluteUrlsOfTheFiveSchemes) {
  for (const char* yes : {"tel:1", "SMS:1", "http://a.example", "https://a.example", "mailto:",
                          "  mailto:a@b.example  "}) {
    EXPECT_TRUE(is_external_target(yes)) << yes;
  }
  for (const char* no : {"", "/settings", "a.example", "ftp://a.example", "telx:1",
                         "javascript:alert(1)", "pellucora://open?u=tel:1"}) {
    EXPECT_FALSE(is_external_target(no)) << no;
  }
}

class NavigationHook : public ::testing::Test {
 protected:
  void SetUp() override {
    auto platform = std::make_unique<platform::headless::HeadlessPlatform>();
    platform_ = platform.get();
    shell::Builder builder(std::move(platform));
    builder.service(std::string(names::opener_service),
                    std::make_unique<shell::OpenerService>());
    auto app = std::move(builder).build(shell::Config{});
    ASSERT_TRUE(app.has_value());
    app_.emplace(*app);
  }
  void TearDown() override { app_->shut_down(); }

  bool navigate(const std::string& target) {
    auto hook = make_navigation_hook(*app_, std::string(allowed));
    return hook(*url::parse(target));
  }

  platform::headless::HeadlessPlatform* platform_ = nullptr;
  std::optional<shell::App> app_;
};

TEST_F(NavigationHook, HandsTheTextUnchangedToTheDefaultHandler) {
  EXPECT_FALSE(navigate("pellucora://open?u=%20MAILTO%3AA%40B.example"));
  EXPECT_TRUE(navigate("https://app.example.com/next"));
  EXPECT_THAT(platform_->opened_uris(), ElementsAre(" MAILTO:A@B.example"));
}

TEST_F(NavigationHook, ARefusedOpeningCostsExactlyOneLineAndStaysCancelled) {
  platform_->refuse_openings_with("no handler for scheme tel");
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(navigate("tel:+1555"));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "failed to open external url tel:+1555: no handler for scheme tel\n");
}

}  // namespace
}  // namespace pellucora::navigation
