#include "updates/install/temporary_folder.h"

#include <sodium.h>

#include "shell/system.h"
#include "updates/formats/sodium_ready.h"

namespace pellucora::updates {
namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr int kAttempts = 100;

std::string random_suffix() {
  std::string suffix(6, '\0');
  for (char& c : suffix) {
    c = kAlphabet[randombytes_uniform(static_cast<std::uint32_t>(kAlphabet.size()))];
  }
  return suffix;
}

}  // namespace

Result<std::filesystem::path> user_temporary_directory() {
  std::error_code error;
  std::filesystem::path directory = std::filesystem::temp_directory_path(error);
  if (error) return fail(shell::system::os_error_message(error));
  return directory;
}

Result<TemporaryFolder> TemporaryFolder::create(const std::filesystem::path& parent,
                                                std::string_view prefix) {
  if (auto ready = sodium_ready(); !ready) return fail(ready.error().message);
  std::error_code error = std::make_error_code(std::errc::file_exists);
  for (int attempt = 0; attempt < kAttempts && error == std::errc::file_exists; ++attempt) {
    std::filesystem::path candidate = parent / (std::string(prefix) + random_suffix());
    error = shell::system::create_private_directory(candidate);
    if (!error) return TemporaryFolder(std::move(candidate), parent, std::string(prefix));
  }
  return fail(shell::system::os_error_message(error));
}

TemporaryFolder::TemporaryFolder(TemporaryFolder&& other) noexcept
    : path_(std::move(other.path_)),
      parent_(std::move(other.parent_)),
      prefix_(std::move(other.prefix_)),
      kept_(other.kept_) {
  other.kept_ = true;
}

TemporaryFolder::~TemporaryFolder() {
  if (!kept_) remove();
}

// Deletes only what resolves to a folder of ours directly inside the parent.
void TemporaryFolder::remove() const {
  std::error_code error;
  std::filesystem::path folder = std::filesystem::canonical(path_, error);
  if (error) return;
  std::filesystem::path parent = std::filesystem::canonical(parent_, error);
  if (error) return;
  std::string name = folder.filename().string();
  if (folder.parent_path() != parent || !name.starts_with(prefix_) ||
      name.size() != prefix_.size() + 6) {
    return;
  }
  std::filesystem::remove_all(folder, error);
}

}  // namespace pellucora::updates
