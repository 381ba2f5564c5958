#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "key_pair.h"

// Signature files in minisign's format (https://jedisct1.github.io/minisign/):
//   untrusted comment: <text>
//   base64("ED" or "Ed" || key id || Ed25519 signature of BLAKE2b-512(file) or of the file)
//   trusted comment: <text>
//   base64(Ed25519 signature of the signature bytes || trusted comment text)
namespace pellucora::release {

enum class SignatureForm {
  prehashed,  // "ED": signs the BLAKE2b-512 digest of the file
  legacy,     // "Ed": signs the file itself
};

// "timestamp:<unix seconds>\tfile:<file name>", then "\tversion:<version>" when given: the
// updater reads the first tab-separated "version:" field as the version a package is signed
// for. Refuses texts that would break the comment's line.
[[nodiscard]] Result<std::string> trusted_comment(std::chrono::sys_seconds time,
                                                  std::string_view file_name,
                                                  const std::optional<std::string>& version);

[[nodiscard]] Result<std::string> signature_file(const KeyPair& pair, std::string_view content,
                                                 SignatureForm form,
                                                 std::string_view trusted_comment);

}  // namespace pellucora::release
