/*
 * Checks read_release_manifest, which turns parsed JSON into a release manifest or an error whose
 * message is compared in full. The table test covers the version field and its name alias, the
 * optional notes and pub_date fields, and the two ways to give a download: a top-level url and
 * signature pair, or a platforms object of per-platform entries. An empty expected version marks a
 * row that must be refused. Two further tests check what a successful read keeps and that a
 * platform entry's url must be absolute.
 */
#include "updates/formats/release_manifest.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "test_support.h"

namespace pellucora::updates {
namespace {

using nlohmann::json;

struct ReadCase {
  const char* name;
  std::string_view manifest;  // JSON text
  std::string_view version;   // expected version, or empty when refused
  std::string_view message;   // expected message when refused
};

class ReleaseManifestRead : public testing::TestWithParam<ReadCase> {};

// On success the version is compared through to_string, so a stripped leading v is absent from the
// expected text; on failure the whole message must match.
TEST_P(ReleaseManifestRead, GivesVersionOrMessage) {
  auto manifest = read_release_manifest(json::parse(GetParam().manifest));
  if (GetParam().version.empty()) {
    ASSERT_FALSE(manifest);
    EXPECT_EQ(manifest.error().message, GetParam().message);
  } else {
    // The streamed message is only read when the assertion fails, which is exactly when an error
    // is present.
    ASSERT_TRUE(manifest) << manifest.error().message;
    EXPECT_EQ(manifest->version.to_string(), GetParam().version);
  }
}

// A top-level url and signature that satisfy the single-entry form, joined by string-literal
// concatenation into rows that test other fields.
#define SINGLE R"("url": "https://r.example/p.deb", "signature": "c2ln")"

// The rows show several rules. Any run of lowercase v before the version is stripped, but V is
// not. version and name are aliases, and giving both is a duplicate. Null for notes, pub_date or
// platforms counts as absent. With no platforms object, url is checked before signature. A
// platforms object, even an empty one, stands in for the top-level pair. A platform entry that
// lacks a field reports a plain missing-field message rather than the updater-response one.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReleaseManifestRead,
    testing::Values(
        ReadCase{"version", R"({"version": "0.5.0", )" SINGLE "}", "0.5.0", ""},
        ReadCase{"name_instead_of_version", R"({"name": "0.5.0", )" SINGLE "}", "0.5.0", ""},
        ReadCase{"one_leading_v", R"({"version": "v0.5.0", )" SINGLE "}", "0.5.0", ""},
        ReadCase{"several_leading_v", R"({"version": "vvv0.5.0+7", )" SINGLE "}", "0.5.0+7", ""},
        ReadCase{"both_version_and_name", R"({"version": "0.5.0", "name": "0.5.0", )" SINGLE "}",
                 "", "duplicate field `version`"},
        ReadCase{"no_version", R"({)" SINGLE "}", "", "missing field `version`"},
        ReadCase{"version_not_text", R"({"version": 5, )" SINGLE "}", "",
                 "invalid type for `version`: a number, expected a string"},
        ReadCase{"two_part_version", R"({"version": "0.5", )" SINGLE "}", "",
                 "invalid semantic version `0.5`: expected major.minor.patch"},
        ReadCase{"capital_v_is_not_stripped", R"({"version": "V0.5.0", )" SINGLE "}", "",
                 "invalid semantic version `V0.5.0`: the major version is not a number"},
        ReadCase{"notes_null", R"({"version": "1.0.0", "notes": null, )" SINGLE "}", "1.0.0", ""},
        ReadCase{"notes_not_text", R"({"version": "1.0.0", "notes": [], )" SINGLE "}", "",
                 "invalid type for `notes`: an array, expected a string or null"},
        ReadCase{"pub_date_z",
                 R"({"version": "1.0.0", "pub_date": "2024-05-01T12:00:00Z", )" SINGLE "}", "1.0.0",
                 ""},
        ReadCase{"pub_date_null", R"({"version": "1.0.0", "pub_date": null, )" SINGLE "}", "1.0.0",
                 ""},
        ReadCase{"pub_date_date_only",
                 R"({"version": "1.0.0", "pub_date": "2024-05-01", )" SINGLE "}", "",
                 "invalid value for `pub_date`: invalid RFC 3339 date-time `2024-05-01`: a date "
                 "without a time"},
        ReadCase{"single_entry_without_url", R"({"version": "1.0.0", "signature": "c2ln"})", "",
                 "the `url` field was not set on the updater response"},
        ReadCase{"single_entry_url_null",
                 R"({"version": "1.0.0", "url": null, "signature": "c2ln"})", "",
                 "the `url` field was not set on the updater response"},
        ReadCase{"single_entry_without_signature",
                 R"({"version": "1.0.0", "url": "https://r.example/p"})", "",
                 "the `signature` field was not set on the updater response"},
        ReadCase{"neither_url_nor_signature", R"({"version": "1.0.0", "platforms": null})", "",
                 "the `url` field was not set on the updater response"},
        ReadCase{"url_wrong_type", R"({"version": "1.0.0", "url": 1, "signature": "c2ln"})", "",
                 "invalid type for `url`: a number, expected a string or null"},
        ReadCase{
            "platforms_without_top_level_entry",
            R"({"version": "1.0.0", "platforms": {"linux-x86_64": {"url": "https://r.example/p", "signature": "s"}}})",
            "1.0.0", ""},
        ReadCase{"platforms_empty", R"({"version": "1.0.0", "platforms": {}})", "1.0.0", ""},
        ReadCase{"platforms_wrong_type", R"({"version": "1.0.0", "platforms": []})", "",
                 "invalid type for `platforms`: an array, expected an object or null"},
        ReadCase{"platform_entry_without_url",
                 R"({"version": "1.0.0", "platforms": {"k": {"signature": "s"}}})", "",
                 "missing field `url`"},
        ReadCase{"platform_entry_without_signature",
                 R"({"version": "1.0.0", "platforms": {"k": {"url": "https://r.example/p"}}})", "",
                 "missing field `signature`"},
        ReadCase{"platform_entry_not_object", R"({"version": "1.0.0", "platforms": {"k": "x"}})",
                 "", "invalid type for `k`: a string, expected a platform object"},
        ReadCase{"not_an_object", R"(["1.0.0"])", "",
                 "invalid type: an array, expected a release manifest"}),
    testing_support::CaseName());

#undef SINGLE

// The top-level url and signature are present, but the platforms object takes over, so url ends up
// empty. The unknown field is ignored rather than refused, and the +02:00 offset is kept as 120
// minutes.
TEST(ReleaseManifest, KeepsNotesDateAndTheChosenForm) {
  auto manifest = read_release_manifest(json::parse(R"({
    "version": "v1.2.3", "notes": "fixes", "pub_date": "2024-05-01T12:00:00+02:00",
    "url": "https://ignored.example/p", "signature": "ignored",
    "platforms": {"linux-x86_64-deb": {"url": "https://r.example/a.deb", "signature": "sig-a"}},
    "unknown": true})"));
  ASSERT_TRUE(manifest) << manifest.error().message;
  EXPECT_EQ(manifest->notes, "fixes");
  ASSERT_TRUE(manifest->pub_date);
  EXPECT_EQ(manifest->pub_date->offset_minutes, 120);
  ASSERT_TRUE(manifest->platforms);
  EXPECT_EQ(manifest->platforms->at("linux-x86_64-deb").url.href(), "https://r.example/a.deb");
  EXPECT_EQ(manifest->platforms->at("linux-x86_64-deb").signature, "sig-a");
  EXPECT_FALSE(manifest->url) << "top-level url serves only the single-entry form";
}

TEST(ReleaseManifest, PlatformEntryUrlMustBeAbsolute) {
  auto manifest = read_release_manifest(json::parse(
      R"({"version": "1.0.0", "platforms": {"k": {"url": "/relative", "signature": "s"}}})"));
  ASSERT_FALSE(manifest);
  // rfind from position 0 can only match at the start, so this is a prefix check that leaves the
  // rest of the message unpinned.
  EXPECT_EQ(manifest.error().message.rfind("invalid value for `url`: ", 0), 0u)
      << manifest.error().message;
}

}  // namespace
}  // namespace pellucora::updates
