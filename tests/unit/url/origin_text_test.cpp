#include "url/origin_text.h"

#include <gtest/gtest.h>

namespace pellucora::url {
namespace {

struct OriginCase {
  const char* name;
  std::string_view input;
  std::optional<std::string> expected;
};

class OriginText : public testing::TestWithParam<OriginCase> {};

TEST_P(OriginText, OfText) { EXPECT_EQ(origin_text(GetParam().input), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    Cases, OriginText,
    testing::Values(
        OriginCase{"upper_case_with_default_port", "HTTPS://APP.PELLUCORA.COM:443/desktop",
                   "https://app.pellucora.com"},
        OriginCase{"other_port_kept", "https://app.pellucora.com:8443/desktop",
                   "https://app.pellucora.com:8443"},
        OriginCase{"http_default_port_dropped", "http://app.pellucora.com:80/",
                   "http://app.pellucora.com"},
        OriginCase{"port_of_the_other_scheme_kept", "https://app.pellucora.com:80/",
                   "https://app.pellucora.com:80"},
        OriginCase{"ipv6_loopback_with_port", "http://[::1]:8080/desktop", "http://[::1]:8080"},
        OriginCase{"ipv6_compressed_form", "http://[0:0:0:0:0:0:0:1]/", "http://[::1]"},
        OriginCase{"ipv4_dotted_decimal", "http://0x7f.1/", "http://127.0.0.1"},
        OriginCase{"credentials_stripped", "https://user:pass@app.pellucora.com/desktop",
                   "https://app.pellucora.com"},
        OriginCase{"path_query_fragment_ignored", "https://app.pellucora.com/a/b?c=d#e",
                   "https://app.pellucora.com"},
        OriginCase{"idn_in_ascii_form",
                   "https://B\xC3\xBC"
                   "cher.example/",
                   "https://xn--bcher-kva.example"},
        OriginCase{"surrounding_spaces", "  https://app.pellucora.com/desktop \n",
                   "https://app.pellucora.com"},
        OriginCase{"about_blank_has_no_host", "about:blank", std::nullopt},
        OriginCase{"relative_path", "/desktop", std::nullopt},
        OriginCase{"host_without_scheme", "example.com/desktop", std::nullopt},
        OriginCase{"empty", "", std::nullopt}, OriginCase{"only_spaces", "   ", std::nullopt},
        OriginCase{"unparsable_port", "https://app.pellucora.com:99999/", std::nullopt},
        OriginCase{"custom_scheme_query_ignored", "pellucora://auth?u=x", "pellucora://auth"},
        OriginCase{"custom_scheme_keeps_host_case", "pellucora://AUTH", "pellucora://AUTH"},
        OriginCase{"custom_scheme_upper_case_scheme", "PELLUCORA://auth/x", "pellucora://auth"},
        OriginCase{"custom_scheme_port_kept", "pellucora://auth:443", "pellucora://auth:443"},
        OriginCase{"custom_scheme_without_host", "pellucora:open?u=x", std::nullopt},
        OriginCase{"mailto_has_no_host", "mailto:someone@example.com", std::nullopt}),
    [](const testing::TestParamInfo<OriginCase>& case_info) {
      return std::string(case_info.param.name);
    });

// For http(s) the origin text is the standard's ASCII serialisation of the origin.
TEST(OriginTextOfUrl, EqualsTheOriginForWebSchemes) {
  for (const char* text : {"https://Example.COM:443/x", "http://[::1]:81/", "http://10.0.0.1/"}) {
    const auto url = parse(text);
    ASSERT_TRUE(url) << text;
    EXPECT_EQ(origin_text(*url), url->origin()) << text;
  }
}

TEST(OriginTextOfUrl, NoneWithoutHost) {
  const auto url = parse("about:blank");
  ASSERT_TRUE(url);
  EXPECT_EQ(origin_text(*url), std::nullopt);
}

}  // namespace
}  // namespace pellucora::url
