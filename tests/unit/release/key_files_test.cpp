/*
 * Exercises secret key files made by secret_key_file and parsed by SecretKeyFile::read. An
 * encrypted key must keep its key-derivation limits and unlock only with its own password. A
 * checksum of zero bytes is accepted for a key without a password but rejected under one; it is
 * planted by editing the record through record_of and with_record. cheap_kdf_limits keeps
 * derivation fast enough for unit tests.
 */
#include "key_files.h"

#include <gtest/gtest.h>

#include "release_test_support.h"

namespace pellucora::release {
namespace {

using testing_support::cheap_kdf_limits;
using testing_support::record_of;
using testing_support::with_record;

// Copies character by character, so only push_back is needed from SecretText.
SecretText secret(std::string_view text) {
  SecretText out;
  for (char c : text) out.push_back(c);
  return out;
}

TEST(SecretKeyFile, UnlocksWithItsPasswordAndKeepsItsLimits) {
  auto pair = generate_key_pair();
  ASSERT_TRUE(pair);
  SecretText password = secret("pass phrase");
  auto file = secret_key_file(*pair, &password, cheap_kdf_limits());
  ASSERT_TRUE(file) << file.error().message;

  auto read = SecretKeyFile::read(*file, "k.sec");
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_TRUE(read->encrypted());
  EXPECT_EQ(read->limits().opslimit, cheap_kdf_limits().opslimit);
  EXPECT_EQ(read->limits().memlimit, cheap_kdf_limits().memlimit);

  auto unlocked = read->unlock(&password);
  ASSERT_TRUE(unlocked) << unlocked.error().message;
  EXPECT_EQ(unlocked->key_id, pair->key_id);
  EXPECT_EQ(unlocked->secret_key, pair->secret_key);
  EXPECT_EQ(unlocked->public_key, pair->public_key);

  // Only the case of the last letter differs, so even a near miss must be refused.
  SecretText wrong = secret("pass phrasE");
  auto refused = read->unlock(&wrong);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "wrong password for the secret key `k.sec`");
}

// minisign 0.11 writes a key without a password with an all-zero checksum.
TEST(SecretKeyFile, AcceptsAKeyWithoutPasswordWhoseChecksumIsZero) {
  auto pair = generate_key_pair();
  ASSERT_TRUE(pair);
  auto file = secret_key_file(*pair, nullptr);
  ASSERT_TRUE(file);
  std::string record = record_of(*file);
  // Offset 126 follows from the layout checked in keygen_test: 6 tag bytes, 48 of salt and limits,
  // 8 of key id and 64 of secret key. The 32-byte checksum then ends the 158-byte record.
  record.replace(126, 32, std::string(32, '\0'));

  auto read = SecretKeyFile::read(with_record(*file, record), "k.sec");
  ASSERT_TRUE(read) << read.error().message;
  // nullptr means no password, matching how the file was made.
  auto unlocked = read->unlock(nullptr);
  ASSERT_TRUE(unlocked) << unlocked.error().message;
  EXPECT_EQ(unlocked->secret_key, pair->secret_key);
}

TEST(SecretKeyFile, RefusesAZeroChecksumUnderAPassword) {
  auto pair = generate_key_pair();
  ASSERT_TRUE(pair);
  SecretText password = secret("pass phrase");
  auto file = secret_key_file(*pair, &password, cheap_kdf_limits());
  ASSERT_TRUE(file);
  // The checksum is stored encrypted; zero bytes there decrypt to something else.
  std::string record = record_of(*file);
  record.replace(126, 32, std::string(32, '\0'));
  auto read = SecretKeyFile::read(with_record(*file, record), "k.sec");
  ASSERT_TRUE(read);
  auto unlocked = read->unlock(&password);
  ASSERT_FALSE(unlocked);
  EXPECT_EQ(unlocked.error().message, "wrong password for the secret key `k.sec`");
}

TEST(KeyIdText, ReadsTheIdentifierAsALittleEndianNumber) {
  // The expected text starts with E7, the last byte listed, and ends with 58, the first, so the
  // bytes print from last to first in upper-case hex.
  EXPECT_EQ(key_id_text({0x58, 0x3d, 0x06, 0x9b, 0x54, 0x96, 0x97, 0xe7}), "E79796549B063D58");
}

}  // namespace
}  // namespace pellucora::release
