#include "updates/updater_settings.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "test_support.h"

namespace pellucora::updates {
namespace {

using nlohmann::json;

constexpr const char* kInsecure =
    "The configured updater endpoint must use a secure protocol like `https`.";

// The object this build carries, with a shortened key.
json built_in() {
  return json::parse(R"({
    "active": true,
    "dialog": false,
    "endpoints": ["https://releases.pellucora.com/desktop/latest.json"],
    "pubkey": "cHVia2V5"
  })");
}

TEST(UpdaterSettings, ReadsTheBuiltInObjectWithDefaults) {
  auto settings = read_updater_settings(built_in());
  ASSERT_TRUE(settings) << settings.error().message;
  ASSERT_EQ(settings->endpoints.size(), 1u);
  EXPECT_EQ(settings->endpoints[0].href(), "https://releases.pellucora.com/desktop/latest.json");
  EXPECT_EQ(settings->pubkey, "cHVia2V5");
  EXPECT_EQ(settings->install_mode, InstallMode::passive);
  EXPECT_TRUE(settings->installer_args.empty());
  EXPECT_FALSE(settings->require_signed_version);
  EXPECT_FALSE(settings->allow_downgrades);
  EXPECT_FALSE(settings->dangerous_insecure_transport_protocol);
  EXPECT_FALSE(settings->dangerous_accept_invalid_certs);
  EXPECT_FALSE(settings->dangerous_accept_invalid_hostnames);
}

TEST(UpdaterSettings, ActiveFalseAndUnknownKeysAreIgnored) {
  json object = built_in();
  object["active"] = false;
  object["dialog"] = "not even a boolean";
  object["somethingElse"] = {1, 2, 3};
  EXPECT_TRUE(read_updater_settings(object));
}

TEST(UpdaterSettings, ReadsTheWindowsObject) {
  json object = built_in();
  object["windows"] = {{"installMode", "quiet"}, {"installerArgs", {"/D=C:\\x", "-v"}}};
  auto settings = read_updater_settings(object);
  ASSERT_TRUE(settings) << settings.error().message;
  EXPECT_EQ(settings->install_mode, InstallMode::quiet);
  EXPECT_EQ(settings->installer_args, (std::vector<std::string>{"/D=C:\\x", "-v"}));
}

TEST(UpdaterSettings, ReadsEachInstallMode) {
  for (auto [name, mode] :
       {std::pair{"basicUi", InstallMode::basic_ui}, std::pair{"quiet", InstallMode::quiet},
        std::pair{"passive", InstallMode::passive}}) {
    json object = built_in();
    object["windows"] = {{"installMode", name}};
    auto settings = read_updater_settings(object);
    ASSERT_TRUE(settings) << name;
    EXPECT_EQ(settings->install_mode, mode) << name;
  }
}

struct FlagCase {
  const char* name;
  const char* key;
  bool UpdaterSettings::*field;
};

class UpdaterSettingsFlag : public testing::TestWithParam<FlagCase> {};

TEST_P(UpdaterSettingsFlag, IsReadUnderThisSpelling) {
  json object = built_in();
  object["endpoints"] = json::array();  // an http endpoint would need the insecure flag
  object[GetParam().key] = true;
  auto settings = read_updater_settings(object);
  ASSERT_TRUE(settings) << settings.error().message;
  EXPECT_TRUE((*settings).*GetParam().field);
}

TEST_P(UpdaterSettingsFlag, RefusesAValueOfAnotherType) {
  json object = built_in();
  object[GetParam().key] = "true";
  auto settings = read_updater_settings(object);
  ASSERT_FALSE(settings);
  EXPECT_EQ(settings.error().message.rfind("invalid type", 0), 0u) << settings.error().message;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UpdaterSettingsFlag,
    testing::Values(
        FlagCase{"requireSignedVersion", "requireSignedVersion",
                 &UpdaterSettings::require_signed_version},
        FlagCase{"require_signed_version_kebab", "require-signed-version",
                 &UpdaterSettings::require_signed_version},
        FlagCase{"allowDowngrades", "allowDowngrades", &UpdaterSettings::allow_downgrades},
        FlagCase{"allow_downgrades_kebab", "allow-downgrades", &UpdaterSettings::allow_downgrades},
        FlagCase{"dangerousInsecureTransportProtocol", "dangerousInsecureTransportProtocol",
                 &UpdaterSettings::dangerous_insecure_transport_protocol},
        FlagCase{"dangerous_insecure_transport_protocol_kebab",
                 "dangerous-insecure-transport-protocol",
                 &UpdaterSettings::dangerous_insecure_transport_protocol},
        FlagCase{"dangerousAcceptInvalidCerts", "dangerousAcceptInvalidCerts",
                 &UpdaterSettings::dangerous_accept_invalid_certs},
        FlagCase{"dangerous_accept_invalid_certs_kebab", "dangerous-accept-invalid-certs",
                 &UpdaterSettings::dangerous_accept_invalid_certs},
        FlagCase{"dangerousAcceptInvalidHostnames", "dangerousAcceptInvalidHostnames",
                 &UpdaterSettings::dangerous_accept_invalid_hostnames},
        FlagCase{"dangerous_accept_invalid_hostnames_kebab", "dangerous-accept-invalid-hostnames",
                 &UpdaterSettings::dangerous_accept_invalid_hostnames}),
    testing_support::CaseName());

struct RefusedCase {
  const char* name;
  std::string_view object;  // JSON text
  std::string_view message;
};

class UpdaterSettingsRefused : public testing::TestWithParam<RefusedCase> {};

TEST_P(UpdaterSettingsRefused, WithTheReason) {
  auto settings = read_updater_settings(json::parse(GetParam().object));
  ASSERT_FALSE(settings);
  EXPECT_EQ(settings.error().message, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UpdaterSettingsRefused,
    testing::Values(
        RefusedCase{"entry_missing", "null",
                    "invalid type: null, expected the updater settings object"},
        RefusedCase{"not_an_object", "[]",
                    "invalid type: an array, expected the updater settings object"},
        RefusedCase{"pubkey_missing", R"({"endpoints": []})", "missing field `pubkey`"},
        RefusedCase{"pubkey_not_text", R"({"pubkey": 5})",
                    "invalid type for `pubkey`: a number, expected a string"},
        RefusedCase{"endpoints_not_array", R"({"pubkey": "k", "endpoints": "https://a/"})",
                    "invalid type for `endpoints`: a string, expected an array of strings"},
        RefusedCase{"endpoint_not_text", R"({"pubkey": "k", "endpoints": [1]})",
                    "invalid type for `endpoints`: a number, expected a string"},
        RefusedCase{"http_endpoint",
                    R"({"pubkey": "k", "endpoints": ["http://releases.pellucora.com/x"]})",
                    kInsecure},
        RefusedCase{
            "http_endpoint_insecure_false",
            R"({"pubkey": "k", "endpoints": ["http://a/"], "dangerousInsecureTransportProtocol": false})",
            kInsecure},
        RefusedCase{"second_endpoint_ftp",
                    R"({"pubkey": "k", "endpoints": ["https://a/", "ftp://a/"]})", kInsecure},
        RefusedCase{"wss_endpoint", R"({"pubkey": "k", "endpoints": ["wss://a/"]})", kInsecure},
        RefusedCase{"windows_not_object", R"({"pubkey": "k", "windows": []})",
                    "invalid type for `windows`: an array, expected an object"},
        RefusedCase{"unknown_install_mode",
                    R"({"pubkey": "k", "windows": {"installMode": "silent"}})",
                    "unknown variant `silent` for `installMode`, expected one of `basicUi`, "
                    "`quiet`, `passive`"},
        RefusedCase{"install_mode_not_text", R"({"pubkey": "k", "windows": {"installMode": 1}})",
                    "invalid type for `installMode`: a number, expected a string"},
        RefusedCase{"installer_args_not_texts",
                    R"({"pubkey": "k", "windows": {"installerArgs": [true]}})",
                    "invalid type for `installerArgs`: a boolean, expected a string"},
        RefusedCase{"flag_null", R"({"pubkey": "k", "allowDowngrades": null})",
                    "invalid type for `allowDowngrades`: null, expected a boolean"},
        RefusedCase{"both_spellings",
                    R"({"pubkey": "k", "allowDowngrades": true, "allow-downgrades": true})",
                    "duplicate field `allowDowngrades`"}),
    testing_support::CaseName());

TEST(UpdaterSettings, NonUrlEndpointGivesTheParsersReason) {
  auto settings = read_updater_settings(json::parse(R"({"pubkey": "k", "endpoints": ["/x"]})"));
  ASSERT_FALSE(settings);
  EXPECT_EQ(settings.error().message.rfind("invalid endpoint URL `/x`: ", 0), 0u)
      << settings.error().message;
}

TEST(UpdaterSettings, InsecureFlagAdmitsHttpInEitherSpellingAndKeyOrder) {
  for (
      const char* text :
      {R"({"endpoints": ["http://127.0.0.1:8080/latest.json"], "pubkey": "k", "dangerousInsecureTransportProtocol": true})",
       R"({"dangerous-insecure-transport-protocol": true, "pubkey": "k", "endpoints": ["http://127.0.0.1/x"]})"}) {
    auto settings = read_updater_settings(json::parse(text));
    ASSERT_TRUE(settings) << text << ": " << settings.error().message;
    EXPECT_EQ(settings->endpoints[0].scheme(), "http");
  }
}

TEST(UpdaterSettings, UpperCaseSchemeIsHttpsAfterParsing) {
  auto settings = read_updater_settings(json::parse(
      R"({"pubkey": "k", "endpoints": ["HTTPS://Releases.Pellucora.com/desktop/latest.json"]})"));
  ASSERT_TRUE(settings) << settings.error().message;
  EXPECT_EQ(settings->endpoints[0].href(), "https://releases.pellucora.com/desktop/latest.json");
}

}  // namespace
}  // namespace pellucora::updates
