#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "base/result.h"

namespace pellucora::release {

using KeyId = std::array<std::uint8_t, 8>;

// An Ed25519 key pair with minisign's random key identifier. The secret half is wiped when
// the value goes.
struct KeyPair {
  KeyId key_id{};
  std::array<std::uint8_t, 32> public_key{};
  std::array<std::uint8_t, 64> secret_key{};  // libsodium's form: seed, then public key

  KeyPair() = default;
  KeyPair(const KeyPair&) = default;
  KeyPair& operator=(const KeyPair&) = default;
  ~KeyPair();
};

[[nodiscard]] Result<KeyPair> generate_key_pair();

// The identifier as minisign shows it: the 8 bytes read as a little-endian number, in
// upper-case hexadecimal.
std::string key_id_text(const KeyId& key_id);

}  // namespace pellucora::release
