/*
 * Drives the tool's sign command against broken keys, wrong or missing passwords, missing files
 * and refused arguments. Each refused case must fail with one prefixed error line and add no file.
 * Malformed keys are made either from raw text or by decoding k.sec's record, changing chosen
 * bytes and writing the result as bad.sec, so that each case reaches one particular check. Two
 * plain tests cover successful signing: replacing an old .minisig, and ignoring standard input
 * when the key has no password.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "release_test_support.h"
#include "support/case_name.h"

namespace pellucora::release {
namespace {

using testing_support::record_of;
using testing_support::run_tool;
using testing_support::Scratch;
using testing_support::with_record;
using testing_support::write_key_pair;

// k.pub/k.sec without a password, e.pub/e.sec with the password "secret", package.deb.
void standard_files(const Scratch& folder) {
  write_key_pair(folder, "k", std::nullopt);
  // e.sec is encrypted, so signing with it reads a password line from standard input.
  write_key_pair(folder, "e", "secret");
  folder.write("package.deb", "the package");
}

// bad.sec: k.sec with its record changed by `edit`.
template <class Edit>
std::function<void(const Scratch&)> edited_key(Edit edit) {
  // Captures edit by value so the returned function outlives this call, and every run rebuilds the
  // standard files first.
  return [edit](const Scratch& folder) {
    standard_files(folder);
    std::string record = record_of(folder.read("k.sec"));
    edit(record);
    // bad.sec keeps the comment lines of k.sec, and only the record changes.
    folder.write("bad.sec", with_record(folder.read("k.sec"), record));
  };
}

// Writes the text verbatim as bad.sec, for keys that are broken before their record can be
// decoded.
std::function<void(const Scratch&)> key_text(std::string text) {
  return [text](const Scratch& folder) {
    standard_files(folder);
    folder.write("bad.sec", text);
  };
}

struct SignCase {
  const char* name;
  std::function<void(const Scratch&)> prepare;
  std::vector<std::string> arguments;
  std::string input;
  std::string error;
};

class SignRefused : public testing::TestWithParam<SignCase> {};

// prepare is called without a null check, so every SignCase must supply one.
TEST_P(SignRefused, WritesOneErrorLineAndNoSignature) {
  Scratch folder;
  GetParam().prepare(folder);
  const auto before = folder.entries();
  std::vector<std::string> arguments{"sign"};
  // Every argument is expanded, so paths can be written as {dir}/name.
  for (const std::string& argument : GetParam().arguments) arguments.push_back(folder.expand(argument));

  auto run = run_tool(arguments, GetParam().input);

  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, folder.expand("pellucora-release: " + GetParam().error) + "\n");
  EXPECT_EQ(run.out, "");
  // The folder must hold exactly the names it had before, so no partial .minisig may be left.
  EXPECT_EQ(folder.entries(), before);
}

constexpr const char* kNotAKey = "`{dir}/bad.sec` is not a minisign secret key: ";

// As the expected messages show, record byte 1 belongs to the algorithm tag, bytes 2 and 3 to the
// key derivation tag, and bytes 4 and 5 to the checksum tag. Flipping one bit of byte 70 is caught
// by the checksum. Passing k.pub fails on the record length. Version "v1.0" is reported as 1.0, so
// the leading v is dropped before the semantic check.
INSTANTIATE_TEST_SUITE_P(
    Cases, SignRefused,
    testing::Values(
        SignCase{"key_missing", standard_files, {"-s", "{dir}/none.sec", "{dir}/package.deb"}, "",
                 "cannot read `{dir}/none.sec`: No such file or directory"},
        SignCase{"key_is_a_folder", standard_files, {"-s", "{dir}", "{dir}/package.deb"}, "",
                 "cannot read `{dir}`: Is a directory"},
        SignCase{"key_of_one_line", key_text("untrusted comment: key\n"),
                 {"-s", "{dir}/bad.sec", "{dir}/package.deb"}, "",
                 std::string(kNotAKey) + "expected a comment line and one base64 line"},
        SignCase{"key_without_comment", key_text("a key\nRWQ=\n"),
                 {"-s", "{dir}/bad.sec", "{dir}/package.deb"}, "",
                 std::string(kNotAKey) + "the first line is not an untrusted comment"},
        SignCase{"key_not_base64", key_text("untrusted comment: key\nRW*=\n"),
                 {"-s", "{dir}/bad.sec", "{dir}/package.deb"}, "",
                 std::string(kNotAKey) + "the key line is not valid base64"},
        SignCase{"public_key_given", standard_files, {"-s", "{dir}/k.pub", "{dir}/package.deb"}, "",
                 "`{dir}/k.pub` is not a minisign secret key: the key record has the wrong length"},
        SignCase{"key_of_another_algorithm", edited_key([](std::string& r) { r[1] = 'X'; }),
                 {"-s", "{dir}/bad.sec", "{dir}/package.deb"}, "",
                 std::string(kNotAKey) + "the signature algorithm is not Ed"},
        SignCase{"key_with_another_kdf", edited_key([](std::string& r) { r.replace(2, 2, "Ar"); }),
                 {"-s", "{dir}/bad.sec", "{dir}/package.deb"}, "",
                 std::string(kNotAKey) + "the key derivation is neither scrypt nor none"},
        SignCase{"key_with_another_checksum",
                 edited_key([](std::string& r) { r.replace(4, 2, "B3"); }),
                 {"-s", "{dir}/bad.sec", "{dir}/package.deb"}, "",
                 std::string(kNotAKey) + "the checksum algorithm is not B2"},
        SignCase{"key_changed_under_its_checksum",
                 edited_key([](std::string& r) { r[70] = static_cast<char>(r[70] ^ 1); }),
                 {"-s", "{dir}/bad.sec", "{dir}/package.deb"}, "",
                 std::string(kNotAKey) + "the checksum does not match"},
        SignCase{"key_changed_under_a_zero_checksum",
                 edited_key([](std::string& r) {
                   // With the checksum bytes zeroed, the expected message is the mismatch with the
                   // public half rather than a checksum mismatch, so here the public half is what
                   // catches the flipped byte.
                   r[100] = static_cast<char>(r[100] ^ 1);   // in the public half
                   r.replace(126, 32, std::string(32, '\0'));  // as minisign 0.11 leaves it
                 }),
                 {"-s", "{dir}/bad.sec", "{dir}/package.deb"}, "",
                 std::string(kNotAKey) + "the secret key does not match its public half"},
        SignCase{"wrong_password", standard_files, {"-s", "{dir}/e.sec", "{dir}/package.deb"},
                 "not the secret\n", "wrong password for the secret key `{dir}/e.sec`"},
        SignCase{"password_missing", standard_files, {"-s", "{dir}/e.sec", "{dir}/package.deb"},
                 "", "no password on standard input"},
        SignCase{"file_missing", standard_files, {"-s", "{dir}/k.sec", "{dir}/none.deb"}, "",
                 "cannot read `{dir}/none.deb`: No such file or directory"},
        SignCase{"version_not_semantic", standard_files,
                 {"-s", "{dir}/k.sec", "{dir}/package.deb", "--version", "v1.0"}, "",
                 "invalid semantic version `1.0`: expected major.minor.patch"},
        SignCase{"file_name_with_a_tab",
                 [](const Scratch& folder) {
                   standard_files(folder);
                   // The name carries a second field: the trusted comment separates fields with
                   // tabs, so it would read as file:a followed by version:9.9.9.
                   folder.write("a\tversion:9.9.9.deb", "the package");
                 },
                 {"-s", "{dir}/k.sec", "{dir}/a\tversion:9.9.9.deb"}, "",
                 "the file name `a\tversion:9.9.9.deb` holds a tab or a line break, which the "
                 "trusted comment cannot carry"}),
    pellucora::testing_support::CaseName());

TEST(Sign, ReplacesAnEarlierSignature) {
  Scratch folder;
  standard_files(folder);
  folder.write("package.deb.minisig", "an old signature\n");
  // Signing over an existing .minisig succeeds and overwrites it.
  auto run = run_tool({"sign", "-s", folder / "k.sec", folder / "package.deb"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "wrote " + folder / "package.deb.minisig" + "\n");
  EXPECT_THAT(folder.read("package.deb.minisig"),
              testing::StartsWith("untrusted comment: signature from pellucora-release secret key\n"));
  // No backup or temporary file is left next to the signature.
  EXPECT_EQ(folder.entries(),
            (std::vector<std::string>{"e.pub", "e.sec", "k.pub", "k.sec", "package.deb",
                                      "package.deb.minisig"}));
}

TEST(Sign, AsksForNoPasswordForAKeyWithoutOne) {
  Scratch folder;
  standard_files(folder);
  // The input would be a wrong password; it is left unread.
  auto run = run_tool({"sign", "-s", folder / "k.sec", folder / "package.deb"}, "secret\n");
  EXPECT_EQ(run.status, 0) << run.err;
}

}  // namespace
}  // namespace pellucora::release
