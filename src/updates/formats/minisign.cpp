#include "updates/formats/minisign.h"

#include "base/text.h"
#include "base/utf8.h"

#include <sodium.h>

#include <cstring>
#include <vector>

#include "updates/messages.h"

namespace pellucora::updates {
namespace {

constexpr std::size_t kKeyRecordSize = 42;
constexpr std::size_t kSignatureRecordSize = 74;
constexpr std::size_t kGlobalSignatureSize = 64;

// The base64 of one record inside the file, which must decode to exactly `size` bytes.
bool decode_record(std::string_view line, std::uint8_t* out, std::size_t size) {
  std::vector<unsigned char> buffer(line.size() / 4 * 3 + 3);
  std::size_t length = 0;
  if (sodium_base642bin(buffer.data(), buffer.size(), line.data(), line.size(), nullptr, &length,
                        nullptr, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      length != size) {
    return false;
  }
  std::memcpy(out, buffer.data(), size);
  return true;
}

// The file text inside a base64 setting or manifest value.
Result<std::string> decode_file(std::string_view base64_file, std::string_view what) {
  auto decoded = decode_base64(base64_file, what);
  if (!decoded) return fail(decoded.error().message);
  if (!is_valid_utf8(*decoded)) return fail(fill(text::kNotUtf8, {base64_file}));
  return decoded;
}

}  // namespace

Result<std::string> decode_base64(std::string_view text, std::string_view what) {
  std::string decoded(text.size() / 4 * 3 + 3, '\0');
  std::size_t length = 0;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(decoded.data()), decoded.size(),
                        text.data(), text.size(), nullptr, &length, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0) {
    return fail(fill(text::kInvalidBase64, {what}));
  }
  decoded.resize(length);
  return decoded;
}

std::string encode_base64(std::string_view bytes) {
  std::string encoded(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(encoded.data(), encoded.size(),
                    reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  encoded.pop_back();  // the terminating NUL
  return encoded;
}

Result<MinisignPublicKey> read_minisign_public_key(std::string_view base64_file) {
  auto file = decode_file(base64_file, text::kPublicKeyName);
  if (!file) return fail(file.error().message);
  std::vector<std::string_view> lines = split_lines(*file);
  std::array<std::uint8_t, kKeyRecordSize> record{};
  if (lines.size() != 2 || !decode_record(lines[1], record.data(), record.size())) {
    return fail(text::kInvalidEncoding);
  }
  if (record[0] != 'E' || (record[1] != 'd' && record[1] != 'D')) {
    return fail(text::kUnsupportedAlgorithm);
  }
  MinisignPublicKey key;
  std::memcpy(key.algorithm.data(), record.data(), 2);
  std::memcpy(key.key_id.data(), record.data() + 2, key.key_id.size());
  std::memcpy(key.key.data(), record.data() + 10, key.key.size());
  return key;
}

Result<MinisignSignature> read_minisign_signature(std::string_view base64_file) {
  auto file = decode_file(base64_file, text::kSignatureName);
  if (!file) return fail(file.error().message);
  std::vector<std::string_view> lines = split_lines(*file);
  std::string_view prefix = text::kTrustedCommentPrefix;
  std::array<std::uint8_t, kSignatureRecordSize> record{};
  MinisignSignature signature;
  if (lines.size() != 4 || !decode_record(lines[1], record.data(), record.size()) ||
      !lines[2].starts_with(prefix) ||
      !decode_record(lines[3], signature.global_signature.data(), kGlobalSignatureSize)) {
    return fail(text::kInvalidEncoding);
  }
  if (record[0] != 'E' || (record[1] != 'd' && record[1] != 'D')) {
    return fail(text::kUnsupportedAlgorithm);
  }
  signature.prehashed = record[1] == 'D';
  std::memcpy(signature.key_id.data(), record.data() + 2, signature.key_id.size());
  std::memcpy(signature.signature.data(), record.data() + 10, signature.signature.size());
  signature.trusted_comment = std::string(lines[2].substr(prefix.size()));
  return signature;
}

}  // namespace pellucora::updates
