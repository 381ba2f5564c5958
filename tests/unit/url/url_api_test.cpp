// What the URL API offers beyond the getters that the web-platform-tests data
// checks: null versus empty components, the numeric port, invalid UTF-8 and
// failure reasons.
#include <gtest/gtest.h>

#include <string>

#include "url/url.h"

namespace pellucora::url {
namespace {

Url parsed(std::string_view text, const Url* base = nullptr) {
  auto url = parse(text, base);
  EXPECT_TRUE(url) << text << ": " << (url ? "" : url.error().message);
  return url ? std::move(*url) : Url{};
}

TEST(UrlQueryAndFragment, EmptyIsNotNull) {
  const Url url = parsed("http://h/p?#");
  EXPECT_EQ(url.query(), "");
  EXPECT_EQ(url.fragment(), "");
  EXPECT_EQ(url.search(), "");
  EXPECT_EQ(url.hash(), "");
  EXPECT_EQ(url.href(), "http://h/p?#");
}

TEST(UrlQueryAndFragment, AbsentIsNull) {
  const Url url = parsed("http://h/p");
  EXPECT_EQ(url.query(), std::nullopt);
  EXPECT_EQ(url.fragment(), std::nullopt);
}

TEST(UrlQueryAndFragment, ValuesWithoutDelimiters) {
  const Url url = parsed("http://h/p?a=1&b#frag");
  EXPECT_EQ(url.query(), "a=1&b");
  EXPECT_EQ(url.fragment(), "frag");
  EXPECT_EQ(url.search(), "?a=1&b");
  EXPECT_EQ(url.hash(), "#frag");
}

TEST(UrlPort, NumberIsNullForTheDefaultPort) {
  EXPECT_EQ(parsed("http://h:80/").port_number(), std::nullopt);
  EXPECT_EQ(parsed("http://h:080/").port_number(), std::nullopt);
  EXPECT_EQ(parsed("https://h:80/").port_number(), 80);
  EXPECT_EQ(parsed("http://h:65535/").port_number(), 65535);
  EXPECT_EQ(parsed("http://h:00008080/").port(), "8080");
}

TEST(UrlHost, EmptyHostIsAHost) {
  EXPECT_TRUE(parsed("file:///tmp/x").has_host());
  EXPECT_TRUE(parsed("sc://").has_host());
  EXPECT_FALSE(parsed("sc:/p").has_host());
  EXPECT_FALSE(parsed("mailto:a@b").has_host());
}

TEST(UrlPath, OpaquePaths) {
  EXPECT_TRUE(parsed("mailto:a@b").has_opaque_path());
  EXPECT_FALSE(parsed("sc:/p").has_opaque_path());
  EXPECT_FALSE(parsed("http://h").has_opaque_path());
}

TEST(UrlPath, EmptyFirstSegmentWithoutHostKeepsItsPrefix) {
  const Url url = parsed("web+demo:/.//not-a-host/");
  EXPECT_EQ(url.href(), "web+demo:/.//not-a-host/");
  EXPECT_EQ(url.pathname(), "//not-a-host/");
  EXPECT_EQ(parsed(url.href()).href(), url.href());
}

TEST(UrlInput, InvalidUtf8ReadsAsReplacementCharacter) {
  EXPECT_EQ(parsed("http://h/\xFF?\xC3#\xE2\x82").href(), "http://h/%EF%BF%BD?%EF%BF%BD#%EF%BF%BD");
  EXPECT_EQ(parsed("sc:\xF0\x9F\x98").href(), "sc:%EF%BF%BD");
  EXPECT_FALSE(parse("http://\xFF/"));
}

TEST(UrlInput, NulInsideIsEncodedAndAtTheEndsTrimmed) {
  EXPECT_EQ(parsed(std::string_view("\0http://h/a\0b\0", 14)).href(), "http://h/a%00b");
}

TEST(UrlInput, LongInput) {
  const std::string path(1 << 20, 'a');
  const Url url = parsed("https://h/" + path + "?q#f");
  EXPECT_EQ(url.pathname().size(), path.size() + 1);
  EXPECT_EQ(url.search(), "?q");
  EXPECT_EQ(url.hash(), "#f");
}

TEST(UrlFailure, CarriesAShortReason) {
  for (const char* text : {"http://h:99999/", "http://h:x/", "http://[::1/", "//x", "http://",
                           "http://a b/", "http://1.2.3.256/", "http://xn--a.com/"}) {
    const auto url = parse(text);
    ASSERT_FALSE(url) << text;
    EXPECT_FALSE(url.error().message.empty()) << text;
  }
  EXPECT_NE(parse("http://h:99999/").error().message.find("port"), std::string::npos);
}

TEST(UrlBase, RelativeReferencesResolve) {
  const Url base = parsed("https://user:pw@example.com:8443/a/b/c?q#f");
  EXPECT_EQ(parsed("../d", &base).href(), "https://user:pw@example.com:8443/a/d");
  EXPECT_EQ(parsed("?x", &base).href(), "https://user:pw@example.com:8443/a/b/c?x");
  EXPECT_EQ(parsed("#g", &base).href(), "https://user:pw@example.com:8443/a/b/c?q#g");
  EXPECT_EQ(parsed("//other/", &base).href(), "https://other/");
  EXPECT_EQ(parsed("", &base).href(), "https://user:pw@example.com:8443/a/b/c?q");
}

TEST(UrlBase, OpaquePathBaseOnlyTakesAFragment) {
  const Url base = parsed("mailto:a@b?subject=x");
  EXPECT_EQ(parsed("#top", &base).href(), "mailto:a@b?subject=x#top");
  EXPECT_FALSE(parse("other", &base));
}

TEST(UrlSerialisation, ReparsingGivesTheSameHref) {
  for (const char* text :
       {"HTTP://EXAMPLE.com:80/./a/../b/%2e%2E/c?q= x#y z", "file:///C|/x/../..",
        "sc://[::ffff:1.2.3.4]/", "http://0300.0250.0xFF.1/", "non-special:opaque  ?x",
        "http://a:b@c:1/d", "file://localhost/etc", "http://example.com/\xE2\x98\x83"}) {
    const Url first = parsed(text);
    EXPECT_EQ(parsed(first.href()).href(), first.href()) << text;
  }
}

}  // namespace
}  // namespace pellucora::url
