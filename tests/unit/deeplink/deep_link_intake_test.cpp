/*
 * Tests the deep-link intake. handle_deep_link checks one parsed link and either shows, focuses
 * and navigates the main window to the target in its u parameter, or writes one "rejected deep
 * link:" line. on_deep_link_event applies that to the URLs in a JSON payload, scan_launch_args
 * picks links out of a command line, and navigation_script builds the navigation JavaScript. Every
 * case runs against the fixture's headless main window, with standard error captured around the
 * call.
 */
#include "deeplink/deep_link_intake.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "deeplink/app_fixture.h"
#include "support/case_name.h"

namespace pellucora::deeplink {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

struct LinkCase {
  const char* name;
  std::string link;
  std::string target;  // where the page is sent; empty when refused
};

class HandleDeepLink : public AppFixture, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(HandleDeepLink, SendsThePageToAnAcceptedTargetOrRefusesWithOneLine) {
  const LinkCase& c = GetParam();
  // The link itself must parse; the rows test what the intake does with valid URLs, not the URL
  // parser.
  auto link = url::parse(c.link);
  ASSERT_TRUE(link.has_value()) << c.link;
  ::testing::internal::CaptureStderr();
  handle_deep_link(*app_, *link, allowed_origin);
  std::string written = ::testing::internal::GetCapturedStderr();
  // An empty target marks a row that must be refused.
  if (c.target.empty()) {
    // The logged text is the parsed href, so it can differ from the row's raw link text.
    EXPECT_EQ(written, "rejected deep link: " + link->href() + "\n");
    EXPECT_THAT(main_window().actions(), IsEmpty());
  } else {
    EXPECT_EQ(written, "");
    // An accepted link gives exactly these three actions in this order, with the target href
    // inside a double-quoted string.
    EXPECT_THAT(main_window().actions(),
                ElementsAre("show", "focus", "eval:window.location.href = \"" + c.target + "\""));
  }
}

// The rows show that an accepted target must be https on the allowed origin, with only the default
// port, and its path must start "/signin" (case-sensitive, so "/Signin" fails and "/signing"
// passes) or "/api/auth/" with the slash. The link's scheme matches "pellucora" in any case, but
// its host must be "auth" exactly. Only the first u counts, even when a later one would pass. An
// unencoded & ends u, and a + in it is read as a space, which the target href writes as %20.
INSTANTIATE_TEST_SUITE_P(
    Table, HandleDeepLink,
    ::testing::Values(
        LinkCase{"callback_with_query",
                 "pellucora://auth?u=https%3A%2F%2Fapp.example.com%2Fapi%2Fauth%2Fcallback%3Fcode%3Dx%26s%3Dy",
                 "https://app.example.com/api/auth/callback?code=x&s=y"},
        LinkCase{"signin_exact", "pellucora://auth?u=https%3A%2F%2Fapp.example.com%2Fsignin",
                 "https://app.example.com/signin"},
        LinkCase{"signin_slash", "pellucora://auth?u=https://app.example.com/signin/",
                 "https://app.example.com/signin/"},
        LinkCase{"signin_dash", "pellucora://auth?u=https://app.example.com/signin-x",
                 "https://app.example.com/signin-x"},
        LinkCase{"signing", "pellucora://auth?u=https://app.example.com/signing",
                 "https://app.example.com/signing"},
        LinkCase{"path_on_deep_link", "pellucora://auth/some/path?u=https://app.example.com/signin",
                 "https://app.example.com/signin"},
        LinkCase{"upper_case_scheme", "PELLUCORA://auth?u=https://app.example.com/signin",
                 "https://app.example.com/signin"},
        LinkCase{"default_port_explicit", "pellucora://auth?u=https://APP.example.com:443/signin",
                 "https://app.example.com/signin"},
        LinkCase{"first_u_only", "pellucora://auth?u=https://app.example.com/signin&u=https://x.example/signin",
                 "https://app.example.com/signin"},
        LinkCase{"api_auth_without_slash", "pellucora://auth?u=https://app.example.com/api/auth", ""},
        LinkCase{"Signin_capital", "pellucora://auth?u=https://app.example.com/Signin", ""},
        LinkCase{"login", "pellucora://auth?u=https://app.example.com/login", ""},
        LinkCase{"other_scheme", "pellucora://auth?u=http://app.example.com/signin", ""},
        LinkCase{"other_port", "pellucora://auth?u=https://app.example.com:8443/signin", ""},
        LinkCase{"other_host", "pellucora://auth?u=https://evil.example/signin", ""},
        LinkCase{"AUTH_host", "pellucora://AUTH?u=https://app.example.com/signin", ""},
        LinkCase{"open_host", "pellucora://open?u=https://app.example.com/signin", ""},
        LinkCase{"no_host", "pellucora:auth?u=https://app.example.com/signin", ""},
        LinkCase{"other_link_scheme", "https://auth?u=https://app.example.com/signin", ""},
        LinkCase{"no_u", "pellucora://auth?x=https://app.example.com/signin", ""},
        LinkCase{"empty_u", "pellucora://auth?u=", ""},
        LinkCase{"relative_u", "pellucora://auth?u=/signin", ""},
        LinkCase{"first_u_bad_second_good",
                 "pellucora://auth?u=/x&u=https://app.example.com/signin", ""},
        LinkCase{"unencoded_u_cut_at_ampersand",
                 "pellucora://auth?u=https://app.example.com/api/auth/cb?code=1&state=2",
                 "https://app.example.com/api/auth/cb?code=1"},
        LinkCase{"plus_becomes_space_in_target",
                 "pellucora://auth?u=https://app.example.com/signin?a=b+c",
                 "https://app.example.com/signin?a=b%20c"}),
    testing_support::CaseName());

TEST_F(AppFixture, WithoutAMainWindowAnAcceptableLinkDoesNothingAndWritesNothing) {
  // Closing the window leaves the headless object reachable, so its action list can still be
  // checked.
  main_window().close();
  ::testing::internal::CaptureStderr();
  handle_deep_link(*app_, *url::parse("pellucora://auth?u=https://app.example.com/signin"),
                   allowed_origin);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_THAT(main_window().actions(), IsEmpty());
}

TEST_F(AppFixture, AFailingEvaluationIsIgnored) {
  // Script evaluation is made to fail, and handle_deep_link must swallow that without writing a
  // line.
  main_window().fail_evaluations_with("page gone");
  ::testing::internal::CaptureStderr();
  handle_deep_link(*app_, *url::parse("pellucora://auth?u=https://app.example.com/signin"),
                   allowed_origin);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  // Show and focus are still recorded; only the navigation is missing.
  EXPECT_THAT(main_window().actions(), ElementsAre("show", "focus"));
}

TEST(NavigationScript, NoCharacterOfTheTargetCanEndTheStringLiteral) {
  // The parser percent-encodes most of these; fragments and hosts keep some.
  auto target = url::parse(
      "https://app.example.com/signin?q=\"'\\</script><script>alert(1)</script>"
      "#\"\\\xE2\x80\xA8\xE2\x80\xA9</script>\x7F");
  ASSERT_TRUE(target.has_value());
  // The target carries quotes, backslashes, </script>, U+2028, U+2029 and DEL, each of which could
  // end the string or the script if copied raw.
  std::string script = navigation_script(*target);
  const std::string prefix = "window.location.href = \"";
  ASSERT_TRUE(script.starts_with(prefix));
  ASSERT_TRUE(script.ends_with("\""));
  // The literal is everything between the quote that ends the prefix and the final quote.
  std::string literal = script.substr(prefix.size(), script.size() - prefix.size() - 1);
  for (std::size_t i = 0; i < literal.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(literal[i]);
    EXPECT_LT(c, 0x80) << "only ASCII, so U+2028/U+2029 are escaped";
    EXPECT_GE(c, 0x20) << "no raw control characters";
    EXPECT_NE(c, '<');
    if (c == '\\') {
      ++i;  // an escape sequence: the next character is part of it
      continue;
    }
    // A quote reached here has no backslash before it, so it would close the literal.
    EXPECT_NE(c, '"') << "an unescaped quote would end the literal at " << i;
  }
}

struct PayloadCase {
  const char* name;
  std::string payload;
  int navigations;
};

class OnDeepLinkEvent : public AppFixture, public ::testing::WithParamInterface<PayloadCase> {};

TEST_P(OnDeepLinkEvent, HandlesEveryUrlOfAWellFormedPayloadOrDropsTheWholeEventSilently) {
  const PayloadCase& c = GetParam();
  ::testing::internal::CaptureStderr();
  // Navigations are counted from the evaluated scripts, so a refused or dropped URL counts as
  // zero.
  on_deep_link_event(*app_, allowed_origin, c.payload);
  std::string written = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(static_cast<int>(main_window().evaluated_scripts().size()), c.navigations);
  // Standard error is checked only for rows that navigate nowhere, and these rows must drop the
  // payload without a line.
  if (c.navigations == 0) {
    EXPECT_EQ(written, "");
  }
}

const std::string good = "\"pellucora://auth?u=https://app.example.com/signin\"";

// A payload is handled only when it is a JSON array and every element is a string that parses as a
// URL. One bad element drops the good ones too, and an object, a bare string, text after the array
// or non-JSON all give nothing.
INSTANTIATE_TEST_SUITE_P(
    Payloads, OnDeepLinkEvent,
    ::testing::Values(PayloadCase{"one", "[" + good + "]", 1},
                      PayloadCase{"two_in_order", "[" + good + "," + good + "]", 2},
                      PayloadCase{"empty_array", "[]", 0},
                      PayloadCase{"valid_and_invalid_url", "[" + good + ",\"not a url\"]", 0},
                      PayloadCase{"non_string_element", "[" + good + ",1]", 0},
                      PayloadCase{"object", "{\"u\":" + good + "}", 0},
                      PayloadCase{"bare_string", good, 0},
                      PayloadCase{"text_after_array", "[" + good + "] x", 0},
                      PayloadCase{"not_json", "pellucora://auth", 0}),
    testing_support::CaseName());

TEST_F(AppFixture, OnDeepLinkEventRefusesOtherSchemesWithALine) {
  ::testing::internal::CaptureStderr();
  // The payload is well formed, so unlike the dropped rows this link reaches the check and is
  // refused with a line, because its scheme is not pellucora.
  on_deep_link_event(*app_, allowed_origin, "[\"https://app.example.com/signin\"]");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "rejected deep link: https://app.example.com/signin\n");
}

TEST_F(AppFixture, ScanLaunchArgsHandlesEachPellucoraArgumentOnceAndPassesOverTheRest) {
  ::testing::internal::CaptureStderr();
  scan_launch_args(*app_, {"/usr/bin/pellucora-core", "--flag",
                           "PELLUCORA://auth?u=https://app.example.com/signin",
                           "https://app.example.com/signin", "pellucora://open?u=x", ""});
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "rejected deep link: pellucora://open?u=x\n");
  EXPECT_THAT(main_window().evaluated_scripts(),
              ElementsAre("window.location.href = \"https://app.example.com/signin\""));
}

}  // namespace
}  // namespace pellucora::deeplink
