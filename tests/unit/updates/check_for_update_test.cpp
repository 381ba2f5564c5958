#include "updates/check_for_update.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "test_support.h"

namespace pellucora::updates {
namespace {

using testing_support::context_with_endpoints;
using testing_support::FakeHttp;

constexpr const char* kFirst = "https://one.example/latest.json";
constexpr const char* kSecond = "https://two.example/latest.json";

// With top-level "url" and "signature", which serve only when "platforms" is absent or null.
std::string manifest(std::string_view version, std::string_view platforms = "") {
  std::string text = R"({"version": ")" + std::string(version) +
                     R"(", "url": "https://dl.example/p.deb", "signature": "c2ln")";
  if (!platforms.empty()) text += R"(, "platforms": )" + std::string(platforms);
  return text + "}";
}

class CheckForUpdate : public testing::Test {
 protected:
  Result<std::optional<PendingUpdate>> check() {
    return check_for_update(context_, http_.factory());
  }

  UpdaterContext context_ = context_with_endpoints({kFirst, kSecond});
  FakeHttp http_;
};

TEST_F(CheckForUpdate, NoContentFromTheFirstEndpointEndsWithNone) {
  http_.answer(FakeHttp::status(204));
  http_.answer(FakeHttp::status(200, manifest("9.0.0")));
  auto result = check();
  ASSERT_TRUE(result) << result.error().message;
  EXPECT_FALSE(*result);
  EXPECT_EQ(http_.requests().size(), 1u);
}

TEST_F(CheckForUpdate, NotFoundEverywhere) {
  http_.answer(FakeHttp::status(404));
  http_.answer(FakeHttp::status(404));
  auto result = check();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, "Could not fetch a valid release JSON from the remote");
  EXPECT_EQ(http_.requests().size(), 2u);
}

TEST_F(CheckForUpdate, NotFoundThenConnectionFailureGivesTheConnectionFailure) {
  http_.answer(FakeHttp::status(404));
  http_.answer(FakeHttp::transport_failure("Failed to connect to two.example port 443"));
  auto result = check();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, "Failed to connect to two.example port 443");
}

TEST_F(CheckForUpdate, ConnectionFailureThenNotFoundKeepsTheConnectionFailure) {
  http_.answer(FakeHttp::transport_failure("Could not resolve host: one.example"));
  http_.answer(FakeHttp::status(503));
  auto result = check();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, "Could not resolve host: one.example");
}

TEST_F(CheckForUpdate, BadManifestThenGoodOneUsesTheSecond) {
  http_.answer(FakeHttp::status(200, R"({"version": "0.5"})"));
  http_.answer(FakeHttp::status(200, manifest("0.5.0")));
  auto result = check();
  ASSERT_TRUE(result) << result.error().message;
  ASSERT_TRUE(*result);
  EXPECT_EQ((*result)->version, "0.5.0");
}

TEST_F(CheckForUpdate, ConnectionFailureThenGoodManifestIsForgotten) {
  http_.answer(FakeHttp::transport_failure("timeout"));
  http_.answer(FakeHttp::status(200, manifest("0.5.0")));
  auto result = check();
  ASSERT_TRUE(result) << result.error().message;
  EXPECT_TRUE(*result);
}

TEST_F(CheckForUpdate, BadManifestThenNotFoundGivesTheManifestFailure) {
  http_.answer(FakeHttp::status(200, R"({"version": "0.5.0", "name": "0.5.0"})"));
  http_.answer(FakeHttp::status(404));
  auto result = check();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, "duplicate field `version`");
}

TEST_F(CheckForUpdate, ConnectionFailureThenBadManifestGivesTheLastFailure) {
  http_.answer(FakeHttp::transport_failure("connection refused"));
  http_.answer(FakeHttp::status(200, R"({"version": "1.0.0", "signature": "s"})"));
  auto result = check();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, "the `url` field was not set on the updater response");
}

TEST_F(CheckForUpdate, BodyThatIsNotJsonEndsTheCheck) {
  http_.answer(FakeHttp::status(200, "<html>"));
  http_.answer(FakeHttp::status(200, manifest("0.5.0")));
  auto result = check();
  ASSERT_FALSE(result);
  EXPECT_THAT(result.error().message, testing::HasSubstr("parse error"));
  EXPECT_EQ(http_.requests().size(), 1u);
}

TEST_F(CheckForUpdate, FailureWhileReadingTheBodyEndsTheCheck) {
  http_.answer(FakeHttp::body_failure(200, "Transferred a partial file"));
  http_.answer(FakeHttp::status(200, manifest("0.5.0")));
  auto result = check();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, "Transferred a partial file");
  EXPECT_EQ(http_.requests().size(), 1u);
}

TEST_F(CheckForUpdate, ManifestLargerThanOneMebibyteEndsTheCheck) {
  http_.answer(FakeHttp::status(200, manifest("0.5.0") + std::string(1 << 20, ' ')));
  http_.answer(FakeHttp::status(200, manifest("0.5.0")));
  auto result = check();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, "the release manifest is larger than 1 MiB");
  ASSERT_EQ(http_.requests().size(), 1u);
  EXPECT_EQ(http_.requests()[0].limit.bytes, 1u << 20);
}

TEST_F(CheckForUpdate, ManifestOfExactlyOneMebibyteIsRead) {
  const std::string padded = manifest("0.5.0");
  http_.answer(FakeHttp::status(200, padded + std::string((1 << 20) - padded.size(), ' ')));
  auto result = check();
  ASSERT_TRUE(result) << result.error().message;
  ASSERT_TRUE(*result);
  EXPECT_EQ((*result)->version, "0.5.0");
}

TEST_F(CheckForUpdate, ClientThatCannotBeBuiltEndsTheCheck) {
  http_.refuse_clients("cannot load libpellucora-curl.so");
  auto result = check();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, "cannot load libpellucora-curl.so");
}

TEST_F(CheckForUpdate, AsksForJson) {
  http_.answer(FakeHttp::status(204));
  ASSERT_TRUE(check());
  EXPECT_THAT(http_.requests()[0].headers, testing::ElementsAre(std::pair<std::string, std::string>(
                                               "Accept", "application/json")));
}

TEST_F(CheckForUpdate, ConfiguresEachClientFromTheContext) {
  context_.settings.dangerous_accept_invalid_certs = true;
  http_.answer(FakeHttp::status(500));
  http_.answer(FakeHttp::status(204));
  ASSERT_TRUE(check());
  for (const auto& request : http_.requests()) {
    EXPECT_EQ(request.settings.user_agent, "pellucora-updater/0.4.0");
    EXPECT_TRUE(request.settings.accept_invalid_certs);
    EXPECT_FALSE(request.settings.accept_invalid_hostnames);
  }
}

TEST_F(CheckForUpdate, SubstitutesThePlaceholdersInPathAndQuery) {
  context_ = context_with_endpoints(
      {"https://r.example/{{target}}/{{arch}}/{{current_version}}/{{bundle_type}}"
       "?t={{target}}&a={{arch}}&v={{current_version}}&b={{bundle_type}}"});
  context_.current_version = SemVer{0, 4, 0, {"rc", "1"}, {"build", "7"}};
  http_.answer(FakeHttp::status(204));
  ASSERT_TRUE(check());
  EXPECT_EQ(http_.requests()[0].url,
            "https://r.example/linux/x86_64/0.4.0-rc.1%2Bbuild.7/deb"
            "?t=linux&a=x86_64&v=0.4.0-rc.1%2Bbuild.7&b=deb");
}

TEST_F(CheckForUpdate, WithoutBundleTypeTheUrlSaysUnknown) {
  context_ = context_with_endpoints({"https://r.example/{{bundle_type}}"});
  context_.bundle_type = BundleType::none;
  http_.answer(FakeHttp::status(204));
  ASSERT_TRUE(check());
  EXPECT_EQ(http_.requests()[0].url, "https://r.example/unknown");
}

TEST_F(CheckForUpdate, UrlThatNoLongerParsesEndsTheCheck) {
  context_ = context_with_endpoints({"https://{{target}}.example/latest.json", kSecond});
  context_.target = "a b";
  auto result = check();
  ASSERT_FALSE(result);
  EXPECT_TRUE(http_.requests().empty());
}

TEST_F(CheckForUpdate, BuildsThePendingUpdate) {
  http_.answer(FakeHttp::status(200, R"({"version": "v0.5.0", "notes": "n",
      "pub_date": "2024-05-01T00:00:00Z", "url": "https://dl.example/p.deb", "signature": "c2ln"})"));
  auto result = check();
  ASSERT_TRUE(result) << result.error().message;
  ASSERT_TRUE(*result);
  const PendingUpdate& update = **result;
  EXPECT_EQ(update.version, "0.5.0");
  EXPECT_EQ(update.notes, "n");
  EXPECT_TRUE(update.pub_date);
  EXPECT_EQ(update.raw_json.at("version"), "v0.5.0");
  EXPECT_EQ(update.download_url.href(), "https://dl.example/p.deb");
  EXPECT_EQ(update.signature, "c2ln");
}

struct VersionCase {
  const char* name;
  std::string_view release;
  bool allow_downgrades;
  bool newer;
};

class CheckForUpdateVersion : public testing::TestWithParam<VersionCase> {};

TEST_P(CheckForUpdateVersion, DecidesWhetherTheReleaseIsNewer) {
  UpdaterContext context = context_with_endpoints({kFirst});
  context.settings.allow_downgrades = GetParam().allow_downgrades;
  FakeHttp http;
  http.answer(FakeHttp::status(200, manifest(GetParam().release)));
  auto result = check_for_update(context, http.factory());
  ASSERT_TRUE(result) << result.error().message;
  EXPECT_EQ(result->has_value(), GetParam().newer);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CheckForUpdateVersion,
    testing::Values(VersionCase{"newer_minor", "0.5.0", false, true},
                    VersionCase{"leading_vs", "vv0.5.0", false, true},
                    VersionCase{"same", "0.4.0", false, false},
                    VersionCase{"build_metadata_breaks_the_tie", "0.4.0+1", false, true},
                    VersionCase{"pre_release_of_same_is_older", "0.4.0-rc.1", false, false},
                    VersionCase{"pre_release_of_next_is_newer", "0.4.1-rc.1", false, true},
                    VersionCase{"older", "0.3.9", false, false},
                    VersionCase{"older_with_downgrades", "0.3.9", true, true},
                    VersionCase{"same_with_downgrades", "0.4.0", true, false},
                    VersionCase{"build_differs_with_downgrades", "0.4.0+1", true, true},
                    VersionCase{"pre_release_with_downgrades", "0.4.0-rc.1", true, true}),
    testing_support::CaseName());

struct PlatformCase {
  const char* name;
  std::string_view platforms;
  BundleType bundle;
  std::string_view chosen_url;  // empty when refused
  std::string_view message;
};

class CheckForUpdatePlatform : public testing::TestWithParam<PlatformCase> {};

TEST_P(CheckForUpdatePlatform, ChoosesTheEntry) {
  UpdaterContext context = context_with_endpoints({kFirst});
  context.bundle_type = GetParam().bundle;
  FakeHttp http;
  http.answer(FakeHttp::status(200, manifest("1.0.0", GetParam().platforms)));
  auto result = check_for_update(context, http.factory());
  if (GetParam().chosen_url.empty()) {
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, GetParam().message);
  } else {
    ASSERT_TRUE(result) << result.error().message;
    ASSERT_TRUE(*result);
    EXPECT_EQ((*result)->download_url.href(), GetParam().chosen_url);
  }
}

#define ENTRY(key, name) \
  "\"" key "\": {\"url\": \"https://dl.example/" name "\", \"signature\": \"s\"}"

INSTANTIATE_TEST_SUITE_P(
    Cases, CheckForUpdatePlatform,
    testing::Values(
        PlatformCase{"installer_key",
                     "{" ENTRY("linux-x86_64-deb", "deb") "}",
                     BundleType::deb,
                     "https://dl.example/deb",
                     ""},
        PlatformCase{"installer_key_first",
                     "{" ENTRY("linux-x86_64", "plain") ", " ENTRY("linux-x86_64-deb", "deb") "}",
                     BundleType::deb,
                     "https://dl.example/deb",
                     ""},
        PlatformCase{"plain_key",
                     "{" ENTRY("linux-x86_64", "plain") "}",
                     BundleType::deb,
                     "https://dl.example/plain",
                     ""},
        PlatformCase{
            "other_installer_only",
            "{" ENTRY("linux-x86_64-rpm", "rpm") "}",
            BundleType::deb,
            "",
            R"(None of the fallback platforms `["linux-x86_64-deb", "linux-x86_64"]` were found in the response `platforms` object)"},
        PlatformCase{
            "empty_platforms",
            "{}",
            BundleType::deb,
            "",
            R"(None of the fallback platforms `["linux-x86_64-deb", "linux-x86_64"]` were found in the response `platforms` object)"},
        PlatformCase{
            "no_bundle_type_skips_installer_key",
            "{" ENTRY("linux-x86_64-deb", "deb") "}",
            BundleType::none,
            "",
            R"(None of the fallback platforms `["linux-x86_64"]` were found in the response `platforms` object)"},
        PlatformCase{
            "keys_compare_case",
            "{" ENTRY("Linux-x86_64", "upper") "}",
            BundleType::none,
            "",
            R"(None of the fallback platforms `["linux-x86_64"]` were found in the response `platforms` object)"},
        PlatformCase{"platforms_null_is_single_entry",
                     "null",
                     BundleType::deb,
                     "https://dl.example/p.deb",
                     ""}),
    testing_support::CaseName());

#undef ENTRY

TEST(CheckForUpdateNotNewer, MissingPlatformEntriesDoNotMatter) {
  UpdaterContext context = context_with_endpoints({kFirst});
  FakeHttp http;
  http.answer(FakeHttp::status(200, manifest("0.4.0", "{}")));
  auto result = check_for_update(context, http.factory());
  ASSERT_TRUE(result) << result.error().message;
  EXPECT_FALSE(*result);
}

TEST(VersionUrlText, PercentEncodesPlus) {
  EXPECT_EQ(version_url_text(SemVer{1, 2, 3, {}, {"a", "b"}}), "1.2.3%2Ba.b");
}

TEST(SubstituteEndpointPlaceholders, EncodedFormsFirstThenBraces) {
  EXPECT_EQ(substitute_endpoint_placeholders(
                "https://r/%7B%7Btarget%7D%7D/%7B%7Barch%7D%7D?{{target}}{{arch}}&{{target}}", "1",
                "t", "a", "b"),
            "https://r/t/a?ta&t");
}

}  // namespace
}  // namespace pellucora::updates
