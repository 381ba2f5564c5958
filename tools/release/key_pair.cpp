/*
 * Creates Ed25519 key pairs with a random 8-byte id once libsodium is ready, wipes the secret half
 * on destruction, and prints ids the way minisign shows them.
 */
#include "key_pair.h"

#include <sodium.h>

#include "secret_text.h"
#include "updater_rules.h"

namespace pellucora::release {

KeyPair::~KeyPair() { wipe(secret_key.data(), secret_key.size()); }

Result<KeyPair> generate_key_pair() {
  if (auto ready = sodium_ready(); !ready) return fail(ready.error().message);
  KeyPair pair;
  randombytes_buf(pair.key_id.data(), pair.key_id.size());
  crypto_sign_keypair(pair.public_key.data(), pair.secret_key.data());
  return pair;
}

std::string key_id_text(const KeyId& key_id) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  // Walks the bytes from last to first, so id bytes 01 02 … 08 print as 0807060504030201.
  for (auto byte = key_id.rbegin(); byte != key_id.rend(); ++byte) {
    text.push_back(kHex[*byte >> 4]);
    text.push_back(kHex[*byte & 0x0F]);
  }
  return text;
}

}  // namespace pellucora::release
