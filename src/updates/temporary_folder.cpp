#include "updates/temporary_folder.h"

#include <sodium.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cerrno>

#include "updates/os_error.h"
#include "updates/sodium_ready.h"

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

// 0 when created, else the error number (EEXIST when the name is taken).
int make_private_directory(const std::filesystem::path& path) {
#ifdef _WIN32
  std::error_code error;
  if (std::filesystem::create_directory(path, error)) return 0;
  return error ? error.value() : EEXIST;
#else
  return ::mkdir(path.c_str(), 0700) == 0 ? 0 : errno;
#endif
}

}  // namespace

Result<std::filesystem::path> user_temporary_directory() {
  std::error_code error;
  std::filesystem::path directory = std::filesystem::temp_directory_path(error);
  if (error) return fail(os_error_message(error));
  return directory;
}

Result<TemporaryFolder> TemporaryFolder::create(const std::filesystem::path& parent,
                                                std::string_view prefix) {
  if (auto ready = sodium_ready(); !ready) return fail(ready.error().message);
  int error = EEXIST;
  for (int attempt = 0; attempt < kAttempts && error == EEXIST; ++attempt) {
    std::filesystem::path candidate = parent / (std::string(prefix) + random_suffix());
    error = make_private_directory(candidate);
    if (error == 0) return TemporaryFolder(std::move(candidate), parent, std::string(prefix));
  }
  return fail(os_error_message(error));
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
