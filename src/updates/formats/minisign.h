#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"

// Public keys and signatures in minisign's file format
// (https://jedisct1.github.io/minisign/#signature-format), each given as the base64 of the
// whole file.
namespace pellucora::updates {

using KeyId = std::array<std::uint8_t, 8>;

struct MinisignPublicKey {
  std::array<std::uint8_t, 2> algorithm{};
  KeyId key_id{};
  std::array<std::uint8_t, 32> key{};
};

struct MinisignSignature {
  bool prehashed = false;  // "ED": the signature covers the BLAKE2b-512 digest
  KeyId key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;  // without the "trusted comment: " prefix
  std::array<std::uint8_t, 64> global_signature{};
};

[[nodiscard]] Result<MinisignPublicKey> read_minisign_public_key(std::string_view base64_file);
[[nodiscard]] Result<MinisignSignature> read_minisign_signature(std::string_view base64_file);

// Strict standard base64 (RFC 4648 alphabet, padded), as libsodium's original variant decodes.
[[nodiscard]] Result<std::string> decode_base64(std::string_view text, std::string_view what);
std::string encode_base64(std::string_view bytes);

}  // namespace pellucora::updates
