#include "platform/linux/gtk/navigation_rules.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <regex>

#include "support/case_name.h"

namespace pellucora::platform::linux_os {
namespace {

// WebKit's rule expressions are a subset of ECMAScript's; std::regex stands in for it here.
struct FilterCase {
  const char* name;
  const char* origin;
  const char* url;
  bool goes_ahead;
};

class OriginUrlFilter : public ::testing::TestWithParam<FilterCase> {};

TEST_P(OriginUrlFilter, MatchesExactlyTheURLsOfTheOrigin) {
  const FilterCase& c = GetParam();
  std::regex filter(origin_url_filter(c.origin), std::regex::ECMAScript);
  EXPECT_EQ(std::regex_search(std::string(c.url), filter), c.goes_ahead) << origin_url_filter(c.origin);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OriginUrlFilter,
    ::testing::Values(
        FilterCase{"path_query_fragment", "https://app.example", "https://app.example/a?b#c", true},
        FilterCase{"root", "http://127.0.0.1:8123", "http://127.0.0.1:8123/", true},
        FilterCase{"user_and_password", "https://app.example", "https://u:p%40@app.example/", true},
        FilterCase{"other_port", "https://app.example", "https://app.example:8443/", false},
        FilterCase{"default_port_of_an_origin_with_one", "http://127.0.0.1:8123",
                   "http://127.0.0.1/", false},
        FilterCase{"longer_host", "https://app.example", "https://app.example.evil/", false},
        FilterCase{"host_as_user_name", "https://app.example", "https://app.example@evil/", false},
        FilterCase{"user_name_with_at_in_path", "https://app.example",
                   "https://evil/@app.example/", false},
        FilterCase{"dot_is_no_wildcard", "http://127.0.0.1:8123", "http://127x0.0.1:8123/", false},
        FilterCase{"other_scheme", "https://app.example", "http://app.example/", false},
        FilterCase{"shim_wrapped", "https://app.example", "pellucora://open?u=https://app.example/",
                   false},
        FilterCase{"ipv6", "http://[::1]:8080", "http://[::1]:8080/x", true},
        FilterCase{"ipv6_other", "http://[::1]:8080", "http://[::2]:8080/x", false}),
    testing_support::CaseName());

TEST(TopLevelNavigationRules, BlockTopFrameDocumentsThenLetTheOriginThrough) {
  nlohmann::json rules = nlohmann::json::parse(top_level_navigation_rules("https://app.example"));
  ASSERT_EQ(rules.size(), 2u);
  for (const auto& rule : rules) {
    EXPECT_EQ(rule["trigger"]["load-context"], nlohmann::json({"top-frame"}));
    EXPECT_EQ(rule["trigger"]["resource-type"], nlohmann::json({"document"}));
  }
  EXPECT_EQ(rules[0]["trigger"]["url-filter"], ".*");
  EXPECT_EQ(rules[0]["action"]["type"], "block");
  EXPECT_EQ(rules[1]["trigger"]["url-filter"], origin_url_filter("https://app.example"));
  EXPECT_EQ(rules[1]["action"]["type"], "ignore-previous-rules");
}

}  // namespace
}  // namespace pellucora::platform::linux_os
