#include <array>

#include "commands.h"
#include "file_io.h"
#include "key_files.h"
#include "messages.h"
#include "password.h"
#include "signing.h"

namespace pellucora::release {

Result<void> run_sign(const SignRequest& request, Console& console, std::chrono::sys_seconds now) {
  auto key_text = read_file(request.secret_key);
  if (!key_text) return fail(key_text.error().message);
  auto key_file = SecretKeyFile::read(*key_text, request.secret_key.string());
  // The raw key text is wiped before the parse result is checked, so a parse failure also leaves
  // no copy.
  wipe(key_text->data(), key_text->size());
  if (!key_file) return fail(key_file.error().message);
  auto content = read_file(request.file);
  if (!content) return fail(content.error().message);
  auto comment = trusted_comment(now, request.file.filename().string(), request.version);
  if (!comment) return fail(comment.error().message);

  // Every other input is checked before the password is asked for.
  std::optional<SecretText> password;
  if (key_file->encrypted()) {
    auto read = read_password(console);
    if (!read) return fail(read.error().message);
    password.emplace(std::move(*read));
  }
  // An unencrypted key is unlocked with a null password.
  auto pair = key_file->unlock(password ? &*password : nullptr);
  if (!pair) return fail(pair.error().message);

  auto signature = signature_file(*pair, *content, request.form, *comment);
  if (!signature) return fail(signature.error().message);
  std::filesystem::path output = request.file;
  output += ".minisig";
  // One output file, written with mode 0644.
  const std::array<OutputFile, 1> files{OutputFile{output, *signature, 0644}};
  if (auto written = write_files(files, Existing::replace); !written) return written;
  console.out << text::fill(text::kWroteLine, {output.string()}) << "\n";
  return {};
}

}  // namespace pellucora::release
