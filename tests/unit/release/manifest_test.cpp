/*
 * Runs the release tool's manifest command in process against a scratch folder that holds a key
 * pair and a package signed for 0.5.0. It then checks the exit status, the single line on standard
 * error and the files left behind. The refused cases form a table of argument variants, and each
 * must fail with status 1, a fixed message and an unchanged folder. The accepted cases read the
 * written latest.json both as ordered JSON and through the updater's own read_release_manifest, so
 * the tool's output and the updater's reader are held to one format.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "release_test_support.h"
#include "support/case_name.h"
#include "base/build_settings.h"
#include "updates/formats/bundle_type.h"
#include "updates/formats/minisign.h"
#include "updates/formats/platform_keys.h"
#include "updates/formats/release_manifest.h"

namespace pellucora::release {
namespace {

using testing_support::run_tool;
using testing_support::Scratch;
using testing_support::write_key_pair;

// WritesWhatTheUpdaterReads compares this text unchanged with the href the updater parses, so it
// must stay in a form that parses back to itself.
constexpr const char* kUrl = "https://releases.example.com/desktop/package.deb";

// A key pair and package.deb signed for 0.5.0 next to it.
void signed_package(const Scratch& folder) {
  // There is no password, so the sign run below needs nothing on standard input.
  write_key_pair(folder, "k", std::nullopt);
  folder.write("package.deb", "the package");
  // The --version 0.5.0 argument puts the version into the signature's trusted comment, which is
  // what makes the signed_for_another_version case fail at 0.6.0.
  auto run = run_tool({"sign", "-s", folder / "k.sec", folder / "package.deb", "--version", "0.5.0"});
  // An ASSERT inside a void helper returns only from the helper, and the caller keeps running, so
  // a signing failure is reported here first.
  ASSERT_EQ(run.status, 0) << run.err;
}

std::vector<std::string> manifest_arguments(const Scratch& folder, std::string version,
                                            std::vector<std::string> urls) {
  // The notes text sits at index 4 (manifest, --version, VERSION, --notes, Fixes, -o,
  // <folder>/latest.json), and ManifestRefused overwrites it by position, so keep that order.
  std::vector<std::string> arguments{"manifest", "--version", std::move(version), "--notes",
                                     "Fixes", "-o", folder / "latest.json"};
  for (std::string& url : urls) {
    arguments.push_back("--url");
    // Each url value is PLATFORM=URL=FILE, and expanding it turns a "{dir}/package.deb" file part
    // into the scratch path.
    arguments.push_back(folder.expand(url));
  }
  return arguments;
}

// Describes one refused run. prepare adds files beyond what signed_package writes and may be null.
// error is the expected message after the tool's prefix, with "{dir}" standing for the folder.
struct ManifestCase {
  const char* name;
  std::function<void(const Scratch&)> prepare;
  std::string version;
  std::vector<std::string> urls;
  std::string error;
  // Only the notes_not_utf8 case sets its own notes.
  std::string notes = "Fixes";
};

class ManifestRefused : public testing::TestWithParam<ManifestCase> {};

TEST_P(ManifestRefused, WritesOneErrorLineAndNoManifest) {
  Scratch folder;
  signed_package(folder);
  // prepare is optional in this suite, unlike in SignRefused.
  if (GetParam().prepare) GetParam().prepare(folder);
  // The snapshot is taken after all setup, so the final comparison proves that the refused run
  // created no latest.json and removed nothing.
  const auto before = folder.entries();
  auto arguments = manifest_arguments(folder, GetParam().version, GetParam().urls);
  // Puts the case's notes at index 4 in place of the default.
  arguments[4] = GetParam().notes;

  auto run = run_tool(arguments);

  EXPECT_EQ(run.status, 1);
  // The whole of standard error must be exactly one prefixed line, and expanding the expected text
  // lets messages name paths as {dir}.
  EXPECT_EQ(run.err, folder.expand("pellucora-release: " + GetParam().error) + "\n");
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(folder.entries(), before);
}

std::string entry(std::string_view key, std::string_view url = kUrl,
                  std::string_view file = "{dir}/package.deb") {
  return std::string(key) + "=" + std::string(url) + "=" + std::string(file);
}

// Builds the message expected for a key that has the dashed shape but that the updater would never
// query.
std::string never_looked_up(std::string_view key) {
  return "the updater never looks up the platform key `" + std::string(key) +
         "`; a key is <target>-<arch> or <target>-<arch>-<installer>";
}

// The refused keys are an unknown arch (amd64), an unknown installer, the installer none, an
// upper-case target and a target with no arch. A url value needs both '=' separators, and a
// missing or non-minisign .minisig next to the file stops the run. A version without a patch part
// is refused, as are notes that are not valid UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Cases, ManifestRefused,
    testing::Values(
        ManifestCase{"version_not_semantic", nullptr, "0.5", {entry("linux-x86_64")},
                     "invalid semantic version `0.5`: expected major.minor.patch"},
        ManifestCase{"unknown_arch", nullptr, "0.5.0", {entry("linux-amd64")},
                     never_looked_up("linux-amd64")},
        ManifestCase{"unknown_installer", nullptr, "0.5.0", {entry("linux-x86_64-zip")},
                     never_looked_up("linux-x86_64-zip")},
        ManifestCase{"installer_none", nullptr, "0.5.0", {entry("linux-x86_64-none")},
                     never_looked_up("linux-x86_64-none")},
        ManifestCase{"target_in_upper_case", nullptr, "0.5.0", {entry("Linux-x86_64")},
                     never_looked_up("Linux-x86_64")},
        ManifestCase{"target_alone", nullptr, "0.5.0", {entry("linux")}, never_looked_up("linux")},
        ManifestCase{"duplicate_key", nullptr, "0.5.0",
                     {entry("linux-x86_64-deb"), entry("linux-x86_64-deb")},
                     "the platform key `linux-x86_64-deb` is given twice"},
        ManifestCase{"relative_url", nullptr, "0.5.0",
                     {entry("linux-x86_64", "packages/package.deb")},
                     "`packages/package.deb` is not an absolute http or https URL"},
        ManifestCase{"ftp_url", nullptr, "0.5.0",
                     {entry("linux-x86_64", "ftp://releases.example.com/package.deb")},
                     "`ftp://releases.example.com/package.deb` is not an absolute http or https "
                     "URL"},
        ManifestCase{"url_argument_without_file", nullptr, "0.5.0", {"linux-x86_64=" + std::string(kUrl)},
                     "`--url linux-x86_64=" + std::string(kUrl) + "` is not PLATFORM=URL=FILE"},
        ManifestCase{"signature_missing",
                     [](const Scratch& folder) { folder.write("other.deb", "another package"); },
                     "0.5.0", {entry("linux-x86_64", kUrl, "{dir}/other.deb")},
                     "cannot read `{dir}/other.deb.minisig`: No such file or directory"},
        ManifestCase{"signature_not_minisign",
                     [](const Scratch& folder) {
                       folder.write("other.deb", "another package");
                       folder.write("other.deb.minisig", "a signature\n");
                     },
                     "0.5.0", {entry("linux-x86_64", kUrl, "{dir}/other.deb")},
                     "`{dir}/other.deb.minisig` is not a minisign signature: Invalid encoding in "
                     "minisign data"},
        ManifestCase{"signed_for_another_version", nullptr, "0.6.0", {entry("linux-x86_64")},
                     "`{dir}/package.deb.minisig`: The update was signed for version 0.5.0 but the "
                     "update endpoint announced version 0.6.0. The endpoint response may have been "
                     "tampered with to force installing a different release."},
        ManifestCase{"notes_not_utf8", nullptr, "0.5.0", {entry("linux-x86_64")},
                     "the notes are not valid UTF-8", "caf\xe9"}),
    pellucora::testing_support::CaseName());

// Reads the written manifest as the updater does.
updates::ReleaseManifest read_back(const Scratch& folder) {
  // The text is parsed with nlohmann first, so a file that is not JSON throws here instead of
  // failing the EXPECT.
  auto read = updates::read_release_manifest(nlohmann::json::parse(folder.read("latest.json")));
  EXPECT_TRUE(read) << read.error().message;
  // Falls back to an empty manifest so that callers keep running after the EXPECT records the
  // failure, and their own checks on platforms then stop the test.
  return read.value_or(updates::ReleaseManifest{});
}

TEST(Manifest, WritesWhatTheUpdaterReads) {
  Scratch folder;
  signed_package(folder);
  // A leading v is accepted: the file keeps "v0.5.0" as given, while the updater's reader yields
  // 0.5.0.
  auto run = run_tool(manifest_arguments(folder, "v0.5.0", {entry("linux-x86_64-deb")}));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "wrote " + folder / "latest.json" + "\n");

  // ordered_json keeps the key order of the file, which plain nlohmann::json would sort, so the
  // key list below checks the order the tool wrote.
  auto json = nlohmann::ordered_json::parse(folder.read("latest.json"));
  std::vector<std::string> keys;
  for (const auto& [key, value] : json.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"version", "notes", "pub_date", "platforms"}));
  EXPECT_EQ(json["version"], "v0.5.0");
  EXPECT_EQ(json["notes"], "Fixes");
  const std::string pub_date = json["pub_date"];
  // pub_date must be in UTC to the second: a four-digit year, two-digit fields, a T separator and
  // a trailing Z.
  EXPECT_THAT(pub_date, testing::MatchesRegex("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z"));

  auto manifest = read_back(folder);
  EXPECT_EQ(manifest.version.to_string(), "0.5.0");
  ASSERT_TRUE(manifest.platforms);
  ASSERT_EQ(manifest.platforms->size(), 1u);
  const auto& only = manifest.platforms->at("linux-x86_64-deb");
  EXPECT_EQ(only.url.href(), kUrl);
  // The manifest's signature is the base64 of the whole .minisig file, comment lines included, not
  // only its record.
  EXPECT_EQ(only.signature, updates::encode_base64(folder.read("package.deb.minisig")));
}

TEST(Manifest, KeepsAnEqualsSignInTheUrl) {
  Scratch folder;
  signed_package(folder);
  const std::string url = "https://releases.example.com/get?file=package.deb&v=1";
  auto run = run_tool(manifest_arguments(folder, "0.5.0", {entry("linux-x86_64", url)}));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(read_back(folder).platforms->at("linux-x86_64").url.href(), url);
}

// Every key this build's updater looks up, for every installer type, is accepted.
TEST(Manifest, AcceptsEveryKeyThisBuildsUpdaterLooksUp) {
  using updates::BundleType;
  // All six bundle types are walked, none included, because platform_keys gives a key set for each
  // one.
  for (BundleType bundle : {BundleType::none, BundleType::deb, BundleType::rpm,
                            BundleType::appimage, BundleType::msi, BundleType::nsis}) {
    for (const std::string& key :
         updates::platform_keys(build::update_target, build::update_arch, bundle)) {
      // A fresh folder for each key keeps each run's latest.json and signature apart.
      Scratch folder;
      signed_package(folder);
      auto run = run_tool(manifest_arguments(folder, "0.5.0", {entry(key)}));
      // Uses EXPECT rather than ASSERT so that one refused key does not hide the others, and
      // prints the key to name the failure.
      EXPECT_EQ(run.status, 0) << key << ": " << run.err;
    }
  }
}

struct KeyCase {
  const char* name;
  const char* key;
};

class ManifestKey : public testing::TestWithParam<KeyCase> {};

// An accepted key need not match this build's target or arch. Each case checks that the key
// reaches the updater's parsed platforms map.
TEST_P(ManifestKey, IsAcceptedForAnotherPlatform) {
  Scratch folder;
  signed_package(folder);
  auto run = run_tool(manifest_arguments(folder, "0.5.0", {entry(GetParam().key)}));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(read_back(folder).platforms->contains(GetParam().key));
}

INSTANTIATE_TEST_SUITE_P(Cases, ManifestKey,
                         testing::Values(KeyCase{"windows_nsis", "windows-x86_64-nsis"},
                                         KeyCase{"windows_arm_msi", "windows-aarch64-msi"},
                                         KeyCase{"macos_alone", "macos-aarch64"},
                                         KeyCase{"linux_i686_rpm", "linux-i686-rpm"},
                                         KeyCase{"linux_armv7_appimage", "linux-armv7-appimage"},
                                         KeyCase{"linux_riscv64", "linux-riscv64"}),
                         pellucora::testing_support::CaseName());

}  // namespace
}  // namespace pellucora::release
