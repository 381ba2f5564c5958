#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"
#include "key_pair.h"
#include "secret_text.h"

// Key files in minisign's formats (https://jedisct1.github.io/minisign/): an untrusted comment
// line, then one line of base64.
//   public key: "Ed" || key id || Ed25519 public key
//   secret key: "Ed" || KDF ("Sc" or two zero bytes) || "B2" || salt || opslimit || memlimit
//               (both 64-bit little-endian) || (key id || Ed25519 secret key || checksum),
//   the part in brackets XORed with scrypt(password, salt) when the KDF is "Sc"; the checksum is
//   BLAKE2b-256 of "Ed" || key id || secret key.
namespace pellucora::release {

// scrypt costs (crypto_pwhash_scryptsalsa208sha256); a key file carries its own.
struct KdfLimits {
  std::uint64_t opslimit = 0;
  std::uint64_t memlimit = 0;
};

// The costs minisign gives new keys: libsodium's "sensitive" limits.
extern const KdfLimits kMinisignKdfLimits;

std::string public_key_file(const KeyPair& pair);

// Without a password the key is stored unencrypted (no KDF, salt and limits zero).
[[nodiscard]] Result<std::string> secret_key_file(const KeyPair& pair, const SecretText* password,
                                                  const KdfLimits& limits = kMinisignKdfLimits);

// A secret key file as read, still encrypted when it has a password.
class SecretKeyFile {
 public:
  // `name` is the file's path, for messages.
  [[nodiscard]] static Result<SecretKeyFile> read(std::string_view text, std::string_view name);
  SecretKeyFile(const SecretKeyFile&) = default;
  SecretKeyFile& operator=(const SecretKeyFile&) = default;
  ~SecretKeyFile();

  bool encrypted() const { return encrypted_; }
  KdfLimits limits() const { return limits_; }

  // The key pair; `password` is needed (and only used) when the key is encrypted.
  [[nodiscard]] Result<KeyPair> unlock(const SecretText* password) const;

 private:
  SecretKeyFile() = default;

  std::string name_;
  std::string record_;
  bool encrypted_ = false;
  KdfLimits limits_;
};

}  // namespace pellucora::release
