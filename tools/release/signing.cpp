/*
 * Builds minisign signature files with libsodium. trusted_comment composes the tab-separated
 * comment line, rejecting line breaks and tabs in the file name and checking the version against
 * the updater's rule. signature_file signs either the file or its BLAKE2b-512 digest, then signs
 * that signature followed by the comment. Both results go into four text lines, with the binary
 * parts base64-encoded.
 */
#include "signing.h"

#include <sodium.h>

#include <array>

#include "messages.h"
#include "updater_rules.h"

namespace pellucora::release {
namespace {

const unsigned char* bytes(std::string_view text) {
  return reinterpret_cast<const unsigned char*>(text.data());
}

bool has_any_of(std::string_view text, std::string_view characters) {
  return text.find_first_of(characters) != std::string_view::npos;
}

}  // namespace

Result<std::string> trusted_comment(std::chrono::sys_seconds time, std::string_view file_name,
                                    const std::optional<std::string>& version) {
  // A tab would start another field, so a file name could announce a version.
  if (has_any_of(file_name, "\t\r\n")) {
    return fail(text::fill(text::kFileNameBreaksComment, {file_name}));
  }
  // At time 100, file "app.zip" and version "1.2.0" the result is
  // "timestamp:100\tfile:app.zip\tversion:1.2.0". The version is appended as given, not as
  // release_version rewrites it.
  std::string comment = "timestamp:" + std::to_string(time.time_since_epoch().count()) +
                        "\tfile:" + std::string(file_name);
  if (version) {
    if (auto checked = release_version(*version); !checked) return fail(checked.error().message);
    comment += "\tversion:" + *version;
  }
  return comment;
}

Result<std::string> signature_file(const KeyPair& pair, std::string_view content,
                                   SignatureForm form, std::string_view comment) {
  if (auto ready = sodium_ready(); !ready) return fail(ready.error().message);
  // Checked again here because any caller's comment is accepted; a line break would split the
  // file's lines, while tabs are allowed.
  if (has_any_of(comment, "\r\n")) return fail(std::string(text::kLineBreakInComment));
  std::array<unsigned char, crypto_sign_BYTES> signature{};
  std::string record = form == SignatureForm::prehashed ? "ED" : "Ed";
  if (form == SignatureForm::prehashed) {
    // crypto_generichash_BYTES_MAX is 64 bytes, which makes the digest BLAKE2b-512.
    std::array<unsigned char, crypto_generichash_BYTES_MAX> digest{};
    crypto_generichash(digest.data(), digest.size(), bytes(content), content.size(), nullptr, 0);
    crypto_sign_detached(signature.data(), nullptr, digest.data(), digest.size(),
                         pair.secret_key.data());
  } else {
    crypto_sign_detached(signature.data(), nullptr, bytes(content), content.size(),
                         pair.secret_key.data());
  }
  // The record is the two-letter form marker, then the key id, then the 64-byte signature.
  record.append(reinterpret_cast<const char*>(pair.key_id.data()), pair.key_id.size());
  record.append(reinterpret_cast<const char*>(signature.data()), signature.size());

  // The global signature covers the file signature followed by the comment, so the comment cannot
  // be swapped onto another signature.
  std::string global_message(reinterpret_cast<const char*>(signature.data()), signature.size());
  global_message.append(comment);
  std::array<unsigned char, crypto_sign_BYTES> global_signature{};
  crypto_sign_detached(global_signature.data(), nullptr, bytes(global_message),
                       global_message.size(), pair.secret_key.data());

  return "untrusted comment: " + std::string(text::kSignatureComment) + "\n" +
         encode_base64(record) + "\ntrusted comment: " + std::string(comment) + "\n" +
         encode_base64(std::string_view(reinterpret_cast<const char*>(global_signature.data()),
                                        global_signature.size())) +
         "\n";
}

}  // namespace pellucora::release
