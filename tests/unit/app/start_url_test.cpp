/*
 * Checks resolve_start_url, which takes the start-URL variable's value (null when unset) and a
 * default URL. It gives either the text to load together with the origin that text allows, or a
 * refusal with one fixed message. Each table row names the variable, the expected text (nullopt
 * when refused) and the expected origin.
 */
#include "app/start_url.h"

#include <gtest/gtest.h>

#include <optional>
#include "support/case_name.h"

namespace pellucora::app {
namespace {

constexpr const char* default_url = "https://app.example.com/desktop";

struct StartCase {
  const char* name;
  std::optional<std::string> variable;  // nullopt: unset
  std::optional<std::string> start_url;  // nullopt: refused
  std::string allowed_origin;
};

class ResolveStartUrl : public ::testing::TestWithParam<StartCase> {};

TEST_P(ResolveStartUrl, GivesTheStartUrlAndItsOriginOrRefuses) {
  const StartCase& c = GetParam();
  // A missing optional stands for an unset variable, so nullptr is passed rather than an empty
  // string.
  auto resolved = resolve_start_url(c.variable ? c.variable->c_str() : nullptr, default_url);
  if (!c.start_url) {
    ASSERT_FALSE(resolved.has_value());
    EXPECT_EQ(resolved.error().message, "PELLUCORA_DESK_URL must be a valid URL");
    return;
  }
  ASSERT_TRUE(resolved.has_value()) << resolved.error().message;
  EXPECT_EQ(resolved->text, *c.start_url);
  EXPECT_EQ(resolved->allowed_origin, c.allowed_origin);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ResolveStartUrl,
    ::testing::Values(
        StartCase{"unset", std::nullopt, default_url, "https://app.example.com"},
        StartCase{"not_utf8_falls_back", std::string("https://a.example/\xFF"), default_url,
                  "https://app.example.com"},
        StartCase{"empty_is_refused", "", std::nullopt, ""},
        StartCase{"spaces_kept_in_text", "  https://a.example/x  ", "  https://a.example/x  ",
                  "https://a.example"},
        StartCase{"upper_case_default_port", "HTTPS://A.EXAMPLE:443/x", "HTTPS://A.EXAMPLE:443/x",
                  "https://a.example"},
        StartCase{"other_port", "https://a.example:8443/", "https://a.example:8443/",
                  "https://a.example:8443"},
        StartCase{"ipv6_loopback", "http://[::1]:8080/desktop", "http://[::1]:8080/desktop",
                  "http://[::1]:8080"},
        StartCase{"credentials", "https://u:p@a.example/", "https://u:p@a.example/",
                  "https://a.example"},
        StartCase{"about_blank", "about:blank", std::nullopt, ""},
        StartCase{"relative", "/desktop", std::nullopt, ""},
        StartCase{"no_scheme", "a.example/desktop", std::nullopt, ""}),
    testing_support::CaseName());

}  // namespace
}  // namespace pellucora::app
