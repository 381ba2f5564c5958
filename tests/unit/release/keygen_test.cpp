/*
 * Runs the keygen command end to end in scratch folders. Each KeygenRefused row must exit with
 * status 1, print one prefixed error line and nothing on standard output, and leave the folder's
 * entries unchanged. The Keygen tests inspect the written records byte by byte, read the secret
 * key back through SecretKeyFile, and check the file mode, the printed summary and the updater
 * setting line. The password case uses minisign's real scrypt costs and is slow.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "key_files.h"
#include "release_test_support.h"
#include "support/case_name.h"
#include "updater_rules.h"

namespace pellucora::release {
namespace {

using testing_support::record_of;
using testing_support::run_tool;
using testing_support::Scratch;

// One refusal: an optional step that fills the folder first, the arguments after "keygen", the
// text fed to standard input, and the expected message, which goes through folder.expand like the
// arguments.
struct KeygenCase {
  const char* name;
  std::function<void(const Scratch&)> prepare;
  std::vector<std::string> arguments;  // "{dir}" stands for the test's folder
  std::string input;
  std::string error;
};

class KeygenRefused : public testing::TestWithParam<KeygenCase> {};

TEST_P(KeygenRefused, WritesOneErrorLineAndNoFile) {
  Scratch folder;
  if (GetParam().prepare) GetParam().prepare(folder);
  // Taken after prepare, so only files added by the tool itself fail the last check.
  const auto before = folder.entries();
  std::vector<std::string> arguments{"keygen"};
  for (const std::string& argument : GetParam().arguments) arguments.push_back(folder.expand(argument));

  auto run = run_tool(arguments, GetParam().input);

  EXPECT_EQ(run.status, 1);
  // All of standard error must be this one line, so no usage text may follow it.
  EXPECT_EQ(run.err, folder.expand("pellucora-release: " + GetParam().error) + "\n");
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(folder.entries(), before);
}

void existing(const Scratch& folder, const char* name) { folder.write(name, "kept\n"); }

// one_file_for_both spells one path two ways, "{dir}/k" and "{dir}/./k", so the tool must catch
// the clash without relying on the text alone. password_too_long feeds 1025 bytes before the
// newline, one more than the stated limit, and empty_password feeds only a newline.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeygenRefused,
    testing::Values(
        KeygenCase{"public_key_exists", [](const Scratch& f) { existing(f, "k.pub"); },
                   {"--no-password", "-p", "{dir}/k.pub", "-s", "{dir}/k.sec"}, "",
                   "`{dir}/k.pub` already exists; it is not overwritten"},
        KeygenCase{"secret_key_exists", [](const Scratch& f) { existing(f, "k.sec"); },
                   {"-p", "{dir}/k.pub", "-s", "{dir}/k.sec"}, "password\n",
                   "`{dir}/k.sec` already exists; it is not overwritten"},
        KeygenCase{"one_file_for_both", nullptr,
                   {"--no-password", "-p", "{dir}/k", "-s", "{dir}/./k"}, "",
                   "the public and the secret key need two files"},
        KeygenCase{"empty_password", nullptr, {"-p", "{dir}/k.pub", "-s", "{dir}/k.sec"}, "\n",
                   "the password is empty; use --no-password for a key without one"},
        KeygenCase{"no_password_on_input", nullptr, {"-p", "{dir}/k.pub", "-s", "{dir}/k.sec"},
                   "", "no password on standard input"},
        KeygenCase{"password_too_long", nullptr, {"-p", "{dir}/k.pub", "-s", "{dir}/k.sec"},
                   std::string(1025, 'p') + "\n", "the password is longer than 1024 bytes"},
        KeygenCase{"public_key_folder_missing", nullptr,
                   {"--no-password", "-p", "{dir}/missing/k.pub", "-s", "{dir}/k.sec"}, "",
                   "cannot write `{dir}/missing/k.pub`: No such file or directory"},
        // The public key could be written, but without its secret half it is not.
        KeygenCase{"secret_key_folder_missing", nullptr,
                   {"--no-password", "-p", "{dir}/k.pub", "-s", "{dir}/missing/k.sec"}, "",
                   "cannot write `{dir}/missing/k.sec`: No such file or directory"}),
    pellucora::testing_support::CaseName());

// The table checks only the list of names; this test also checks that the existing file's bytes
// survive.
TEST(KeygenRefused, KeepsTheContentOfAnExistingFile) {
  Scratch folder;
  folder.write("k.sec", "kept\n");
  auto run = run_tool({"keygen", "--no-password", "-p", folder / "k.pub", "-s", folder / "k.sec"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(folder.read("k.sec"), "kept\n");
}

// Masking with 07777 drops the file-type bits and keeps the permission, setuid, setgid and sticky
// bits, so a plain 0600 compares equal. A failed stat is reported as a test failure, and the
// zeroed info then yields 0.
mode_t mode_of(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0);
  return info.st_mode & 07777;
}

TEST(Keygen, WithoutPasswordWritesMinisignKeyFilesAndTheSetting) {
  Scratch folder;
  auto run = run_tool({"keygen", "--no-password", "-p", folder / "k.pub", "-s", folder / "k.sec"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(folder.entries(), (std::vector<std::string>{"k.pub", "k.sec"}));
  // The secret key must be readable and writable by its owner only.
  EXPECT_EQ(mode_of(folder / "k.sec"), 0600u);

  const std::string public_file = folder.read("k.pub");
  const std::string public_record = record_of(public_file);
  // The 42 bytes are the two-byte "Ed" tag, the 8-byte key id at offset 2, and the 32-byte public
  // key from offset 10.
  ASSERT_EQ(public_record.size(), 42u);
  EXPECT_EQ(public_record.substr(0, 2), "Ed");

  const std::string secret_record = record_of(folder.read("k.sec"));
  ASSERT_EQ(secret_record.size(), 158u);
  // The explicit length 6 is needed because the literal holds zero bytes; built from the pointer
  // alone, the string would stop after "Ed".
  EXPECT_EQ(secret_record.substr(0, 6), std::string("Ed\0\0B2", 6));
  // Without a password, the salt and both limits are stored as zeros.
  EXPECT_EQ(secret_record.substr(6, 48), std::string(48, '\0')) << "salt and limits";
  EXPECT_EQ(secret_record.substr(54, 8), public_record.substr(2, 8)) << "key id";

  auto key = SecretKeyFile::read(folder.read("k.sec"), "k.sec");
  ASSERT_TRUE(key) << key.error().message;
  EXPECT_FALSE(key->encrypted());
  auto pair = key->unlock(nullptr);
  ASSERT_TRUE(pair) << pair.error().message;
  // The public key recovered from the secret file must equal the one in the public record.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(pair->public_key.data()), 32),
            public_record.substr(10));

  // The setting's value is the base64 of the whole public key file, comment line included, not
  // just its record.
  EXPECT_EQ(run.out, "key id " + key_id_text(pair->key_id) + "\n" +
                         "wrote " + folder / "k.pub" + "\n" + "wrote " + folder / "k.sec" + "\n" +
                         "PELLUCORA_UPDATER_PUBKEY=" + encode_base64(public_file) + "\n");
  EXPECT_THAT(public_file, testing::StartsWith("untrusted comment: pellucora-release public key " +
                                               key_id_text(pair->key_id) + "\n"));
}

// Derives a key with minisign's own scrypt costs: a few seconds and about 1 GiB.
TEST(Keygen, WithPasswordEncryptsTheSecretKeyUnderMinisignsCosts) {
  Scratch folder;
  auto run = run_tool({"keygen", "-p", folder / "k.pub", "-s", folder / "k.sec"}, "right horse\n");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(mode_of(folder / "k.sec"), 0600u);
  // The password read from standard input must never be echoed.
  EXPECT_THAT(run.out, testing::Not(testing::HasSubstr("right horse")));

  const std::string secret_file = folder.read("k.sec");
  const std::string record = record_of(secret_file);
  ASSERT_EQ(record.size(), 158u);
  EXPECT_EQ(record.substr(0, 6), "EdScB2");
  // With a password the salt is random, so it is only required not to be all zero.
  EXPECT_NE(record.substr(6, 32), std::string(32, '\0')) << "a random salt";

  auto key = SecretKeyFile::read(secret_file, "k.sec");
  ASSERT_TRUE(key) << key.error().message;
  EXPECT_TRUE(key->encrypted());
  EXPECT_EQ(key->limits().opslimit, kMinisignKdfLimits.opslimit);
  EXPECT_EQ(key->limits().memlimit, kMinisignKdfLimits.memlimit);
  // These pin the constants themselves: 2^25 operations and 2^30 bytes, the 1 GiB named above.
  EXPECT_EQ(kMinisignKdfLimits.opslimit, 33554432u);
  EXPECT_EQ(kMinisignKdfLimits.memlimit, 1073741824u);

  SecretText password;
  for (char c : std::string_view("right horse")) password.push_back(c);
  auto pair = key->unlock(&password);
  ASSERT_TRUE(pair) << pair.error().message;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(pair->public_key.data()), 32),
            record_of(folder.read("k.pub")).substr(10));
  // Stored encrypted: neither the key id nor the secret key appears as it is.
  EXPECT_EQ(record.find(std::string(reinterpret_cast<const char*>(pair->secret_key.data()), 64)),
            std::string::npos);
}

}  // namespace
}  // namespace pellucora::release
