/*
 * Builds and reads minisign key files. public_key_file and secret_key_file lay out the binary
 * record at the offsets below and wrap it as a comment line plus one base64 line.
 * SecretKeyFile::read checks a secret file's shape without needing the password; unlock later
 * decrypts the key, checks its checksum and checks it against its public half. Encrypting and
 * decrypting are the same step, apply_password, which XORs the secret part with a scrypt stream
 * built from the salt and limits stored in the record itself. Each temporary copy of secret bytes
 * is wiped before returning, failure paths included.
 */
#include "key_files.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/text.h"
#include "messages.h"
#include "updater_rules.h"

namespace pellucora::release {

// secret_key_file uses these by default. apply_password reads the limits back from the record, so
// a key written with other limits still unlocks.
const KdfLimits kMinisignKdfLimits{crypto_pwhash_scryptsalsa208sha256_OPSLIMIT_SENSITIVE,
                                   crypto_pwhash_scryptsalsa208sha256_MEMLIMIT_SENSITIVE};

namespace {

constexpr std::string_view kCommentPrefix = "untrusted comment: ";
constexpr std::string_view kAlgorithm = "Ed";
constexpr std::string_view kScrypt = "Sc";
// Two zero bytes, so the length has to be given: a plain literal would stop at the first NUL and
// give an empty view.
constexpr std::string_view kNoKdf{"\0\0", 2};
constexpr std::string_view kBlake2 = "B2";

// Offsets in the secret key record.
constexpr std::size_t kKdfAt = 2;
constexpr std::size_t kChecksumAlgorithmAt = 4;
constexpr std::size_t kSaltAt = 6;
constexpr std::size_t kSaltSize = crypto_pwhash_scryptsalsa208sha256_SALTBYTES;
// Worked: a 32-byte salt at 6 puts opslimit at 38, memlimit at 46 and the secret part at 54.
constexpr std::size_t kOpsLimitAt = kSaltAt + kSaltSize;
constexpr std::size_t kMemLimitAt = kOpsLimitAt + 8;
constexpr std::size_t kSecretPartAt = kMemLimitAt + 8;
constexpr std::size_t kKeyIdSize = 8;
constexpr std::size_t kSecretKeySize = crypto_sign_SECRETKEYBYTES;
constexpr std::size_t kChecksumSize = 32;
// 8 + 64 + 32 = 104 bytes, XORed as one block.
constexpr std::size_t kSecretPartSize = kKeyIdSize + kSecretKeySize + kChecksumSize;
constexpr std::size_t kRecordSize = kSecretPartAt + kSecretPartSize;
// 54 + 104 = 158, so this fails to compile if libsodium's salt or key sizes would shift the
// layout.
static_assert(kSaltSize == 32 && kRecordSize == 158);

// Little-endian: byte i holds bits 8i to 8i+7, so 1 is written as 01 followed by seven zero bytes.
// The record must already reach at + 8.
void put_u64(std::string& record, std::size_t at, std::uint64_t value) {
  for (std::size_t i = 0; i < 8; ++i) record[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Reads byte 7 down to byte 0, shifting each one in, which undoes put_u64.
std::uint64_t get_u64(std::string_view record, std::size_t at) {
  std::uint64_t value = 0;
  for (std::size_t i = 8; i-- > 0;) {
    value = (value << 8) | static_cast<unsigned char>(record[at + i]);
  }
  return value;
}

const unsigned char* bytes(std::string_view text) {
  return reinterpret_cast<const unsigned char*>(text.data());
}

// Unkeyed BLAKE2b with a 32-byte output over "Ed", the key id and the 64-byte secret key. The hash
// state has seen secret bytes, so it is wiped.
std::array<unsigned char, kChecksumSize> checksum(const KeyId& key_id,
                                                  const std::array<std::uint8_t, 64>& secret) {
  std::array<unsigned char, kChecksumSize> sum{};
  crypto_generichash_state state;
  crypto_generichash_init(&state, nullptr, 0, sum.size());
  crypto_generichash_update(&state, bytes(kAlgorithm), kAlgorithm.size());
  crypto_generichash_update(&state, key_id.data(), key_id.size());
  crypto_generichash_update(&state, secret.data(), secret.size());
  crypto_generichash_final(&state, sum.data(), sum.size());
  wipe(&state, sizeof state);
  return sum;
}

// XORs the secret part of `record` with scrypt(password, salt) under the record's limits.
Result<void> apply_password(std::string& record, const SecretText& password) {
  // One stream byte for each of the 104 secret-part bytes. The salt and both limits are read from
  // the record, so they must be written before this runs.
  std::vector<unsigned char> stream(kSecretPartSize);
  int derived = crypto_pwhash_scryptsalsa208sha256(
      stream.data(), stream.size(), password.view().data(), password.view().size(),
      bytes(record) + kSaltAt, get_u64(record, kOpsLimitAt),
      static_cast<std::size_t>(get_u64(record, kMemLimitAt)));
  // On failure the record is left as it was, so the caller only has to wipe its own copy.
  if (derived != 0) {
    wipe(stream.data(), stream.size());
    return fail(std::string(text::kKeyDerivationFailed));
  }
  // XOR is its own inverse: the same password and salt applied twice give back the plain secret
  // part.
  for (std::size_t i = 0; i < kSecretPartSize; ++i) {
    record[kSecretPartAt + i] = static_cast<char>(record[kSecretPartAt + i] ^ stream[i]);
  }
  wipe(stream.data(), stream.size());
  return {};
}

// Always exactly two lines, which is the shape SecretKeyFile::read requires.
std::string key_file(std::string_view comment, std::string_view record) {
  return std::string(kCommentPrefix) + std::string(comment) + "\n" + encode_base64(record) + "\n";
}

}  // namespace

std::string public_key_file(const KeyPair& pair) {
  // 42 bytes: 2 for "Ed", 8 for the key id and 32 for the public key.
  std::string record(kAlgorithm);
  record.append(reinterpret_cast<const char*>(pair.key_id.data()), pair.key_id.size());
  record.append(reinterpret_cast<const char*>(pair.public_key.data()), pair.public_key.size());
  return key_file(text::fill(text::kPublicKeyComment, {key_id_text(pair.key_id)}), record);
}

Result<std::string> secret_key_file(const KeyPair& pair, const SecretText* password,
                                    const KdfLimits& limits) {
  if (auto ready = sodium_ready(); !ready) return fail(ready.error().message);
  // Zero-filled, so without a password the salt and limits stay zero.
  std::string record(kRecordSize, '\0');
  std::memcpy(record.data(), kAlgorithm.data(), 2);
  std::memcpy(record.data() + kKdfAt, (password ? kScrypt : kNoKdf).data(), 2);
  std::memcpy(record.data() + kChecksumAlgorithmAt, kBlake2.data(), 2);
  if (password) {
    // A fresh random salt for each file, so one password gives a different stream for each key.
    randombytes_buf(record.data() + kSaltAt, kSaltSize);
    put_u64(record, kOpsLimitAt, limits.opslimit);
    put_u64(record, kMemLimitAt, limits.memlimit);
  }
  // The checksum covers the plain key and is taken before encryption, so unlock can only match it
  // after decrypting with the right password.
  auto sum = checksum(pair.key_id, pair.secret_key);
  char* secret_part = record.data() + kSecretPartAt;
  std::memcpy(secret_part, pair.key_id.data(), kKeyIdSize);
  std::memcpy(secret_part + kKeyIdSize, pair.secret_key.data(), kSecretKeySize);
  std::memcpy(secret_part + kKeyIdSize + kSecretKeySize, sum.data(), kChecksumSize);
  if (password) {
    // Encrypts in place, only after the whole secret part has been written.
    if (auto applied = apply_password(record, *password); !applied) {
      wipe(record.data(), record.size());
      return fail(applied.error().message);
    }
  }
  std::string file =
      key_file(password ? text::kEncryptedSecretKeyComment : text::kSecretKeyComment, record);
  // The plain or encrypted record is wiped here. Only the encoded file text is returned, and the
  // caller must wipe it.
  wipe(record.data(), record.size());
  return file;
}

// The raw record is plain when the key has no password, so it is always wiped.
SecretKeyFile::~SecretKeyFile() { wipe(record_.data(), record_.size()); }

Result<SecretKeyFile> SecretKeyFile::read(std::string_view text, std::string_view name) {
  auto refuse = [&](std::string_view reason) {
    return fail(text::fill(text::kNotASecretKey, {name, reason}));
  };
  std::vector<std::string_view> lines = split_lines(text);
  // Any line count other than two, as split_lines reports it, is refused.
  if (lines.size() != 2) return refuse(text::kKeyLineCount);
  if (!lines[0].starts_with(kCommentPrefix)) return refuse(text::kKeyComment);
  auto record = decode_base64(lines[1], "secret key");
  if (!record) return refuse(text::kKeyBase64);
  // The decoded bytes are moved into a SecretKeyFile before the length check, so its destructor
  // wipes them on every later refusal.
  SecretKeyFile file;
  file.record_ = std::move(*record);
  file.name_ = name;
  std::string_view view = file.record_;
  if (view.size() != kRecordSize) return refuse(text::kKeyLength);
  if (view.substr(0, 2) != kAlgorithm) return refuse(text::kKeyAlgorithm);
  std::string_view kdf = view.substr(kKdfAt, 2);
  if (kdf != kScrypt && kdf != kNoKdf) return refuse(text::kKeyKdf);
  if (view.substr(kChecksumAlgorithmAt, 2) != kBlake2) return refuse(text::kKeyChecksumAlgorithm);
  file.encrypted_ = kdf == kScrypt;
  // Nothing is decrypted here. For a key without a password the limits are whatever the file
  // holds, which is zero when secret_key_file wrote it.
  file.limits_ = {get_u64(view, kOpsLimitAt), get_u64(view, kMemLimitAt)};
  return file;
}

Result<KeyPair> SecretKeyFile::unlock(const SecretText* password) const {
  if (auto ready = sodium_ready(); !ready) return fail(ready.error().message);
  // Works on a copy, so the stored record stays encrypted and unlock can be called again with
  // another password.
  std::string record = record_;
  if (encrypted_) {
    // A missing password is reported in the same way as a wrong one.
    if (password == nullptr) return fail(text::fill(text::kWrongPassword, {name_}));
    if (auto applied = apply_password(record, *password); !applied) {
      wipe(record.data(), record.size());
      return fail(applied.error().message);
    }
  }
  KeyPair pair;
  const char* secret_part = record.data() + kSecretPartAt;
  std::memcpy(pair.key_id.data(), secret_part, kKeyIdSize);
  std::memcpy(pair.secret_key.data(), secret_part + kKeyIdSize, kSecretKeySize);
  std::string_view stored(secret_part + kKeyIdSize + kSecretKeySize, kChecksumSize);
  auto sum = checksum(pair.key_id, pair.secret_key);
  // sodium_memcmp takes the same time whether or not the bytes match.
  bool matches = sodium_memcmp(stored.data(), sum.data(), kChecksumSize) == 0;
  // minisign 0.11 leaves the checksum of a key without a password all zero.
  bool unset = !encrypted_ && std::all_of(stored.begin(), stored.end(), [](char c) { return c == 0; });
  // Wiped before any return below; from here on, pair holds the only copy of the secret.
  wipe(record.data(), record.size());
  // A wrong password garbles the decrypted checksum, so for an encrypted key a mismatch is
  // reported as a wrong password. Without encryption it is reported as a bad file.
  if (!matches && !unset) {
    if (encrypted_) return fail(text::fill(text::kWrongPassword, {name_}));
    return fail(text::fill(text::kNotASecretKey, {name_, text::kKeyChecksum}));
  }
  // The secret key holds its seed and public key; a key damaged under a zero checksum shows here.
  std::array<std::uint8_t, crypto_sign_SEEDBYTES> seed{};
  std::array<std::uint8_t, 64> rebuilt{};
  // Rebuilds the pair from the seed, which also fills pair.public_key. A secret whose stored
  // public half differs then fails the comparison.
  crypto_sign_ed25519_sk_to_seed(seed.data(), pair.secret_key.data());
  crypto_sign_seed_keypair(pair.public_key.data(), rebuilt.data(), seed.data());
  bool consistent = sodium_memcmp(rebuilt.data(), pair.secret_key.data(), rebuilt.size()) == 0;
  wipe(seed.data(), seed.size());
  wipe(rebuilt.data(), rebuilt.size());
  // seed and rebuilt are wiped before this result is acted on.
  if (!consistent) return fail(text::fill(text::kNotASecretKey, {name_, text::kKeyInconsistent}));
  return pair;
}

}  // namespace pellucora::release
