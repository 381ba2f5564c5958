/*
 * Runs keygen: checks both destinations, reads a new password if one is wanted, generates a pair,
 * writes both key files together, then prints the id, the paths and the updater setting.
 */
#include <array>

#include "commands.h"
#include "file_io.h"
#include "key_files.h"
#include "messages.h"
#include "password.h"
#include "updater_rules.h"

namespace pellucora::release {
namespace {

// weakly_canonical resolves links and dot segments even for paths that do not exist yet. On error
// it falls back to the lexical form, so paths that differ only in spelling still compare equal.
std::filesystem::path resolved(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
  return error ? path.lexically_normal() : canonical;
}

}  // namespace

Result<void> run_keygen(const KeygenRequest& request, Console& console) {
  // Both files are written in one step, so a single path given twice is refused first.
  if (resolved(request.public_key) == resolved(request.secret_key)) {
    return fail(std::string(text::kSameKeyFile));
  }
  // Before asking for a password that would go unused.
  for (const auto& path : {request.public_key, request.secret_key}) {
    if (auto free = refuse_existing(path); !free) return free;
  }
  std::optional<SecretText> password;
  if (request.with_password) {
    auto read = read_new_password(console);
    if (!read) return fail(read.error().message);
    password.emplace(std::move(*read));
  }

  auto pair = generate_key_pair();
  if (!pair) return fail(pair.error().message);
  std::string public_file = public_key_file(*pair);
  auto secret_file = secret_key_file(*pair, password ? &*password : nullptr);
  if (!secret_file) return fail(secret_file.error().message);

  // The secret file gets 0600 so only its owner can read it; the umask can only narrow both modes
  // further.
  const std::array<OutputFile, 2> files{
      OutputFile{request.public_key, public_file, 0644},
      OutputFile{request.secret_key, *secret_file, 0600},
  };
  auto written = write_files(files, Existing::refuse);
  // The encoded secret is wiped whether or not the write succeeded.
  wipe(secret_file->data(), secret_file->size());
  if (!written) return written;

  console.out << text::fill(text::kKeyIdLine, {key_id_text(pair->key_id)}) << "\n"
              << text::fill(text::kWroteLine, {request.public_key.string()}) << "\n"
              << text::fill(text::kWroteLine, {request.secret_key.string()}) << "\n"
              << text::fill(text::kPubkeySettingLine, {encode_base64(public_file)}) << "\n";
  return {};
}

}  // namespace pellucora::release
