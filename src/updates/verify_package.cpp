#include "updates/verify_package.h"

#include <sodium.h>

#include <cstring>
#include <vector>

#include "base/text.h"
#include "updates/messages.h"
#include "updates/formats/minisign.h"
#include "updates/formats/semver.h"
#include "updates/formats/sodium_ready.h"

namespace pellucora::updates {
namespace {

const unsigned char* bytes_of(std::string_view text) {
  return reinterpret_cast<const unsigned char*>(text.data());
}

bool versions_agree(std::string_view signed_version, std::string_view announced) {
  if (signed_version == announced) return true;
  auto a = parse_release_version(signed_version);
  auto b = parse_release_version(announced);
  return a && b && *a == *b;
}

}  // namespace

Result<std::string> verify_minisign(std::string_view public_key_base64,
                                    std::string_view signature_base64, std::string_view package) {
  if (auto ready = sodium_ready(); !ready) return fail(ready.error().message);
  auto key = read_minisign_public_key(public_key_base64);
  if (!key) return fail(key.error().message);
  auto signature = read_minisign_signature(signature_base64);
  if (!signature) return fail(signature.error().message);
  if (signature->key_id != key->key_id) return fail(text::kKeyIdMismatch);

  int file_check = 0;
  if (signature->prehashed) {
    unsigned char digest[crypto_generichash_BYTES_MAX];
    crypto_generichash(digest, sizeof digest, bytes_of(package), package.size(), nullptr, 0);
    file_check = crypto_sign_verify_detached(signature->signature.data(), digest, sizeof digest,
                                             key->key.data());
  } else {
    file_check = crypto_sign_verify_detached(signature->signature.data(), bytes_of(package),
                                             package.size(), key->key.data());
  }
  if (file_check != 0) return fail(text::kVerificationFailed);

  std::vector<unsigned char> global_message(signature->signature.begin(),
                                            signature->signature.end());
  global_message.insert(global_message.end(), signature->trusted_comment.begin(),
                        signature->trusted_comment.end());
  if (crypto_sign_verify_detached(signature->global_signature.data(), global_message.data(),
                                  global_message.size(), key->key.data()) != 0) {
    return fail(text::kVerificationFailed);
  }
  return std::move(signature->trusted_comment);
}

Result<void> check_signed_version(std::string_view trusted_comment,
                                  std::string_view announced_version, bool require_signed_version) {
  std::string_view field_prefix = text::kVersionField;
  std::string_view rest = trusted_comment;
  while (true) {
    std::size_t tab = rest.find('\t');
    std::string_view field = rest.substr(0, tab);
    if (field.starts_with(field_prefix)) {
      std::string_view signed_version = field.substr(field_prefix.size());
      if (versions_agree(signed_version, announced_version)) return {};
      return fail(fill(text::kSignedVersionMismatch, {signed_version, announced_version}));
    }
    if (tab == std::string_view::npos) break;
    rest.remove_prefix(tab + 1);
  }
  if (require_signed_version) return fail(text::kSignedVersionMissing);
  return {};
}

Result<void> verify_package(const UpdaterContext& context, const PendingUpdate& update,
                            std::string_view package) {
  auto trusted_comment = verify_minisign(context.settings.pubkey, update.signature, package);
  if (!trusted_comment) return fail(trusted_comment.error().message);
  return check_signed_version(*trusted_comment, update.version,
                              context.settings.require_signed_version);
}

}  // namespace pellucora::updates
