/*
 * Runs each combination of password, legacy or prehashed signing and optional signed version
 * through the tool's keygen, sign and verify. It then hands the same key and signature to the
 * updater's verify_package. The signature text is also checked directly, for the record's
 * algorithm bytes and the file and version fields of the trusted comment. A final call with a
 * changed package must be rejected by the updater.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>

#include "release_test_support.h"
#include "support/case_name.h"
#include "updates/formats/minisign.h"
#include "updates/verify_package.h"

namespace pellucora::release {
namespace {

using testing_support::record_of;
using testing_support::run_tool;
using testing_support::Scratch;

struct RoundTripCase {
  const char* name;
  std::optional<std::string> password;  // keygen asks minisign's scrypt costs: seconds each
  // Adds --legacy to sign, after which the record starts with Ed instead of ED.
  bool legacy;
  std::optional<std::string> version;
};

class RoundTrip : public testing::TestWithParam<RoundTripCase> {};

// keygen, sign, verify through the tool, then the updater's own verify_package on the result.
TEST_P(RoundTrip, SignatureVerifiesWithTheToolAndTheUpdater) {
  const RoundTripCase& row = GetParam();
  Scratch folder;
  // A single line answers the password read from non-terminal input, and the same input feeds both
  // keygen and sign.
  const std::string input = row.password ? *row.password + "\n" : "";
  std::vector<std::string> keygen{"keygen", "-p", folder / "k.pub", "-s", folder / "k.sec"};
  if (!row.password) keygen.push_back("--no-password");
  auto made = run_tool(keygen, input);
  ASSERT_EQ(made.status, 0) << made.err;

  // The length must be given because the literal holds a zero byte: 10 characters, the zero, then
  // 16 more make 27. This way the package is signed and hashed past the zero.
  const std::string package("a package\n\0with a zero byte", 27);
  folder.write("package.deb", package);
  std::vector<std::string> sign{"sign", "-s", folder / "k.sec", folder / "package.deb"};
  if (row.legacy) sign.push_back("--legacy");
  if (row.version) {
    sign.push_back("--version");
    sign.push_back(*row.version);
  }
  auto signed_run = run_tool(sign, input);
  ASSERT_EQ(signed_run.status, 0) << signed_run.err;

  const std::string signature = folder.read("package.deb.minisig");
  EXPECT_EQ(record_of(signature).substr(0, 2), row.legacy ? "Ed" : "ED");
  const std::string version_field = row.version ? "\tversion:" + *row.version : "";
  EXPECT_THAT(signature, testing::ContainsRegex("\ntrusted comment: timestamp:[0-9]+\tfile:"));
  // The version field appears only when --version was given, and it follows the file name.
  EXPECT_THAT(signature, testing::HasSubstr("\tfile:package.deb" + version_field + "\n"));

  std::vector<std::string> verify{"verify", "-p", folder / "k.pub", folder / "package.deb"};
  if (row.version) {
    verify.push_back("--version");
    verify.push_back(*row.version);
  }
  auto verified = run_tool(verify);
  EXPECT_EQ(verified.status, 0) << verified.err;

  updates::UpdaterContext context;
  // The updater takes the whole .pub file encoded in base64, just as the signature below is the
  // whole .minisig encoded.
  context.settings.pubkey = updates::encode_base64(folder.read("k.pub"));
  // Only signatures made with --version are checked with the signed-version rule switched on.
  context.settings.require_signed_version = row.version.has_value();
  updates::PendingUpdate update;
  update.signature = updates::encode_base64(signature);
  update.version = row.version.value_or("0.5.0");
  auto accepted = updates::verify_package(context, update, package);
  EXPECT_TRUE(accepted) << accepted.error().message;
  // Appending one byte must make the signature check itself fail.
  auto tampered = updates::verify_package(context, update, package + "!");
  ASSERT_FALSE(tampered);
  EXPECT_EQ(tampered.error().message, "The signature verification failed");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RoundTrip,
    testing::Values(RoundTripCase{"prehashed", std::nullopt, false, std::nullopt},
                    RoundTripCase{"legacy", std::nullopt, true, std::nullopt},
                    RoundTripCase{"prehashed_with_version", std::nullopt, false, "0.5.0"},
                    RoundTripCase{"legacy_with_version", std::nullopt, true, "1.2.3-rc.1+build.7"},
                    RoundTripCase{"password_prehashed_with_version", "correct horse", false,
                                  "0.5.0"},
                    RoundTripCase{"password_legacy", "correct horse", true, std::nullopt}),
    pellucora::testing_support::CaseName());

}  // namespace
}  // namespace pellucora::release
