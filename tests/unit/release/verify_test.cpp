/*
 * Covers the tool's verify and verify-manifest commands, starting from key pairs k and o and a
 * package.deb signed by k for 0.5.0. release() adds a second package signed without a version, a
 * manifest naming both packages, and copies of the packages under published. Refused verify runs
 * must print the updater's own messages. verify-manifest finds each URL's last path segment in
 * published and prints one line per entry on standard output. When any entry fails, it ends with a
 * count on standard error.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "release_test_support.h"
#include "support/case_name.h"
#include "updater_rules.h"

namespace pellucora::release {
namespace {

using testing_support::record_of;
using testing_support::run_tool;
using testing_support::ToolRun;
using testing_support::Scratch;
using testing_support::with_record;
using testing_support::write_key_pair;

// k and o key pairs, package.deb signed with k for 0.5.0.
void signed_package(const Scratch& folder) {
  write_key_pair(folder, "k", std::nullopt);
  // o is a second, unrelated pair used for the wrong-key case.
  write_key_pair(folder, "o", std::nullopt);
  folder.write("package.deb", "the package");
  auto run = run_tool({"sign", "-s", folder / "k.sec", folder / "package.deb", "--version", "0.5.0"});
  ASSERT_EQ(run.status, 0) << run.err;
}

// Replaces line `index` (from 0) of a file by `line`.
void replace_line(const Scratch& folder, const std::string& name, std::size_t index,
                  const std::string& line) {
  std::string text = folder.read(name);
  std::size_t start = 0;
  // Steps past index line feeds, so for index 2 start lands on the third line.
  for (std::size_t i = 0; i < index; ++i) start = text.find('\n', start) + 1;
  // Only the line's text is replaced, and its own line feed is kept.
  text.replace(start, text.find('\n', start) - start, line);
  folder.write(name, text);
}

struct VerifyCase {
  const char* name;
  std::function<void(const Scratch&)> change;
  std::vector<std::string> arguments;
  std::string error;
};

class VerifyRefused : public testing::TestWithParam<VerifyCase> {};

// Only the status and the streams are compared here; the folder's contents are not.
TEST_P(VerifyRefused, GivesTheUpdatersMessage) {
  Scratch folder;
  signed_package(folder);
  if (GetParam().change) GetParam().change(folder);
  std::vector<std::string> arguments{"verify"};
  for (const std::string& argument : GetParam().arguments) arguments.push_back(folder.expand(argument));

  auto run = run_tool(arguments);

  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, folder.expand("pellucora-release: " + GetParam().error) + "\n");
  EXPECT_EQ(run.out, "");
}

// Index 2 of a .minisig is its trusted comment. Rewriting it, even with a well-formed version,
// breaks the signature over that comment and gives the general failure message. Version "latest"
// is refused as not semantic, and a .pub holding only a comment line gives the parser's encoding
// error.
INSTANTIATE_TEST_SUITE_P(
    Cases, VerifyRefused,
    testing::Values(
        VerifyCase{"another_key", nullptr, {"-p", "{dir}/o.pub", "{dir}/package.deb"},
                   "The signature was created with a different key than the one provided"},
        VerifyCase{"package_changed",
                   [](const Scratch& f) { f.write("package.deb", "the package!"); },
                   {"-p", "{dir}/k.pub", "{dir}/package.deb"}, "The signature verification failed"},
        VerifyCase{"trusted_comment_changed",
                   [](const Scratch& f) {
                     replace_line(f, "package.deb.minisig", 2,
                                  "trusted comment: timestamp:1\tfile:package.deb\tversion:0.6.0");
                   },
                   {"-p", "{dir}/k.pub", "{dir}/package.deb"}, "The signature verification failed"},
        VerifyCase{"signed_for_another_version", nullptr,
                   {"-p", "{dir}/k.pub", "{dir}/package.deb", "--version", "0.6.0"},
                   "The update was signed for version 0.5.0 but the update endpoint announced "
                   "version 0.6.0. The endpoint response may have been tampered with to force "
                   "installing a different release."},
        VerifyCase{"version_not_semantic", nullptr,
                   {"-p", "{dir}/k.pub", "{dir}/package.deb", "--version", "latest"},
                   "invalid semantic version `latest`: expected major.minor.patch"},
        VerifyCase{"public_key_malformed",
                   [](const Scratch& f) { f.write("k.pub", "untrusted comment: key\n"); },
                   {"-p", "{dir}/k.pub", "{dir}/package.deb"}, "Invalid encoding in minisign data"},
        VerifyCase{"public_key_of_another_algorithm",
                   [](const Scratch& f) {
                     std::string record = record_of(f.read("k.pub"));
                     record[1] = 'x';
                     f.write("k.pub", with_record(f.read("k.pub"), record));
                   },
                   {"-p", "{dir}/k.pub", "{dir}/package.deb"},
                   "This signature algorithm is not supported by this implementation"},
        VerifyCase{"signature_of_another_algorithm",
                   [](const Scratch& f) {
                     std::string record = record_of(f.read("package.deb.minisig"));
                     record.replace(0, 2, "EX");
                     f.write("package.deb.minisig", with_record(f.read("package.deb.minisig"), record));
                   },
                   {"-p", "{dir}/k.pub", "{dir}/package.deb"},
                   "This signature algorithm is not supported by this implementation"},
        VerifyCase{"signature_missing",
                   [](const Scratch& f) { std::filesystem::remove(f.path() / "package.deb.minisig"); },
                   {"-p", "{dir}/k.pub", "{dir}/package.deb"},
                   "cannot read `{dir}/package.deb.minisig`: No such file or directory"},
        VerifyCase{"public_key_missing", nullptr, {"-p", "{dir}/none.pub", "{dir}/package.deb"},
                   "cannot read `{dir}/none.pub`: No such file or directory"}),
    pellucora::testing_support::CaseName());

TEST(Verify, PrintsTheTrustedComment) {
  Scratch folder;
  signed_package(folder);
  // The announced version may carry a leading v here, as in the manifest command.
  auto run = run_tool({"verify", "-p", folder / "k.pub", folder / "package.deb", "--version", "v0.5.0"});
  ASSERT_EQ(run.status, 0) << run.err;
  // The output names the package path, then gives the trusted comment verbatim, tabs included.
  EXPECT_THAT(run.out, testing::MatchesRegex(
                           ".*/package\\.deb: verified; trusted comment: "
                           "timestamp:[0-9]+\tfile:package\\.deb\tversion:0\\.5\\.0\n"));
}

// Two packages, their signatures and a manifest for them; the packages also in "published".
void release(const Scratch& folder) {
  signed_package(folder);
  folder.write("app.AppImage", "another package");
  // This package is signed without --version, so its trusted comment names no version.
  auto signed_again = run_tool({"sign", "-s", folder / "k.sec", folder / "app.AppImage"});
  ASSERT_EQ(signed_again.status, 0) << signed_again.err;
  auto run = run_tool(
      {"manifest", "--version", "0.5.0", "--notes", "Fixes", "-o", folder / "latest.json", "--url",
       "linux-x86_64-deb=https://releases.example.com/p/package.deb=" + folder / "package.deb",
       "--url", "linux-x86_64=https://releases.example.com/p/app.AppImage=" + folder / "app.AppImage"});
  ASSERT_EQ(run.status, 0) << run.err;
  // verify-manifest checks these published copies, found by each URL's last segment, so tests can
  // change them without touching the signed originals.
  std::filesystem::create_directory(folder.path() / "published");
  folder.write("published/package.deb", "the package");
  folder.write("published/app.AppImage", "another package");
}

ToolRun verify_manifest(const Scratch& folder, const std::string& manifest = "latest.json") {
  // --dir points at published, so entries resolve there instead of to the paths given when the
  // manifest was written.
  return run_tool({"verify-manifest", "-p", folder / "k.pub", folder / manifest, "--dir",
                   folder / "published"});
}

TEST(VerifyManifest, PrintsOneLinePerEntry) {
  Scratch folder;
  release(folder);
  auto run = verify_manifest(folder);
  ASSERT_EQ(run.status, 0) << run.err;
  // linux-x86_64 comes before linux-x86_64-deb even though the manifest was built with the deb
  // entry first, so the lines follow key order.
  EXPECT_EQ(run.out, folder.expand("linux-x86_64: verified {dir}/published/app.AppImage\n"
                                   "linux-x86_64-deb: verified {dir}/published/package.deb\n"));
  EXPECT_EQ(run.err, "");
}

TEST(VerifyManifest, ReportsEveryEntryAndFailsWhenOneFails) {
  Scratch folder;
  release(folder);
  folder.write("published/package.deb", "the package, changed");
  std::filesystem::remove(folder.path() / "published/app.AppImage");
  // Leaves one changed copy and one missing file.
  auto run = verify_manifest(folder);
  EXPECT_EQ(run.status, 1);
  // Both entries are reported because a failure does not stop the walk, and read errors and
  // verification errors share the FAILED form.
  EXPECT_EQ(run.out, folder.expand(
                         "linux-x86_64: FAILED cannot read `{dir}/published/app.AppImage`: No such "
                         "file or directory\n"
                         "linux-x86_64-deb: FAILED {dir}/published/package.deb: The signature "
                         "verification failed\n"));
  // The summary counts the failed entries out of all entries.
  EXPECT_EQ(run.err, "pellucora-release: 2 of 2 manifest entries failed verification\n");
}

TEST(VerifyManifest, AppliesTheSignedVersionRuleToTheManifestsVersion) {
  Scratch folder;
  release(folder);
  std::string manifest = folder.read("latest.json");
  // Replaces the first quoted "0.5.0", seven characters with the quotes. That is the manifest's
  // version field, because the tool writes version first.
  manifest.replace(manifest.find("\"0.5.0\""), 7, "\"0.6.0\"");
  folder.write("changed.json", manifest);
  auto run = verify_manifest(folder, "changed.json");
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.out, testing::HasSubstr(folder.expand(
                           "linux-x86_64-deb: FAILED {dir}/published/package.deb: The update was "
                           "signed for version 0.5.0 but the update endpoint announced version "
                           "0.6.0.")));
  // The AppImage's signature names no version, which this build does not require.
  EXPECT_THAT(run.out, testing::HasSubstr("linux-x86_64: verified"));
  // Only the deb entry fails, so the count is 1 of 2.
  EXPECT_EQ(run.err, "pellucora-release: 1 of 2 manifest entries failed verification\n");
}

// A URL's last segment may not lead out of the folder, percent-encoded or not.
TEST(VerifyManifest, RefusesAUrlWithoutAPlainFileName) {
  Scratch folder;
  release(folder);
  const std::string signature = encode_base64(folder.read("package.deb.minisig"));
  // Neither URL ends in a plain file name: one ends in a percent-encoded ../k.sec and the other in
  // a slash. Both reuse the deb signature, because the URL check refuses them before any signature
  // is used.
  folder.write("odd.json",
               "{\"version\": \"0.5.0\", \"platforms\": {"
               "\"linux-x86_64\": {\"url\": \"https://r.example.com/p/..%2Fk.sec\", \"signature\": \"" +
                   signature + "\"},"
                   "\"linux-x86_64-deb\": {\"url\": \"https://r.example.com/p/\", \"signature\": \"" +
                   signature + "\"}}}");
  auto run = verify_manifest(folder, "odd.json");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out,
            "linux-x86_64: FAILED the URL `https://r.example.com/p/..%2Fk.sec` does not end in a "
            "file name\n"
            "linux-x86_64-deb: FAILED the URL `https://r.example.com/p/` does not end in a file "
            "name\n");
}

TEST(VerifyManifest, ReadsTheSingleEntryForm) {
  Scratch folder;
  release(folder);
  // Puts url and signature at the top level instead of in a platforms map.
  folder.write("single.json", "{\"version\": \"0.5.0\", \"url\": \"https://r.example.com/package.deb\", "
                              "\"signature\": \"" +
                                  encode_base64(folder.read("package.deb.minisig")) + "\"}");
  auto run = verify_manifest(folder, "single.json");
  ASSERT_EQ(run.status, 0) << run.err;
  // The single entry is labelled (every platform) and is still found in published by its URL's
  // last segment.
  EXPECT_EQ(run.out, folder.expand("(every platform): verified {dir}/published/package.deb\n"));
}

struct ManifestFileCase {
  const char* name;
  std::string content;
  std::string error;
};

class VerifyManifestRefused : public testing::TestWithParam<ManifestFileCase> {};

// Errors about the manifest file itself go to standard error and name the file, with nothing on
// standard output.
TEST_P(VerifyManifestRefused, NamesTheFileAndTheReadersMessage) {
  Scratch folder;
  release(folder);
  folder.write("bad.json", GetParam().content);
  auto run = verify_manifest(folder, "bad.json");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, folder.expand("pellucora-release: `{dir}/bad.json` " + GetParam().error) + "\n");
  EXPECT_EQ(run.out, "");
}

// The JSON parser's message is passed through whole. Without a platforms map the reader treats the
// file as the single-entry form, which is why a bare version gives the missing url message.
INSTANTIATE_TEST_SUITE_P(
    Cases, VerifyManifestRefused,
    testing::Values(
        ManifestFileCase{"not_json", "version: 0.5.0",
                         "is not JSON: [json.exception.parse_error.101] parse error at line 1, "
                         "column 1: syntax error while parsing value - invalid literal; last read: "
                         "'v'"},
        ManifestFileCase{"without_version", "{\"platforms\": {}}",
                         "is not a release manifest: missing field `version`"},
        ManifestFileCase{"single_entry_without_url", "{\"version\": \"0.5.0\"}",
                         "is not a release manifest: the `url` field was not set on the updater "
                         "response"}),
    pellucora::testing_support::CaseName());

}  // namespace
}  // namespace pellucora::release
