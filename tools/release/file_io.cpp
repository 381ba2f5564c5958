#include "file_io.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "messages.h"
#include "updater_rules.h"

namespace pellucora::release {
namespace {

std::string cannot(std::string_view pattern, const std::filesystem::path& path, int error) {
  return text::fill(pattern, {path.string(), std::strerror(error)});
}

std::filesystem::path folder_of(const std::filesystem::path& path) {
  std::filesystem::path folder = path.parent_path();
  return folder.empty() ? std::filesystem::path(".") : folder;
}

// A fresh name beside `path` that no other writer picks.
std::filesystem::path temporary_beside(const std::filesystem::path& path) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string suffix;
  for (int i = 0; i < 8; ++i) suffix.push_back(kLetters[randombytes_uniform(sizeof kLetters - 1)]);
  return folder_of(path) / ("." + path.filename().string() + "." + suffix + ".tmp");
}

// 0, or the errno of the failed write.
int write_all(int fd, std::string_view content) {
  while (!content.empty()) {
    ssize_t written = ::write(fd, content.data(), content.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    content.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

Result<std::filesystem::path> write_temporary(const OutputFile& file) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::filesystem::path temporary = temporary_beside(file.path);
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, file.mode);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return fail(cannot(text::kCannotWrite, file.path, errno));
    int error = write_all(fd, file.content);
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error != 0) {
      ::unlink(temporary.c_str());
      return fail(cannot(text::kCannotWrite, file.path, error));
    }
    return temporary;
  }
  return fail(cannot(text::kCannotWrite, file.path, EEXIST));
}

// link() fails when the name exists, so nothing is overwritten even by a racing writer.
Result<void> put_in_place(const std::filesystem::path& temporary,
                          const std::filesystem::path& path, Existing existing) {
  if (existing == Existing::replace) {
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
      return fail(cannot(text::kCannotWrite, path, errno));
    }
    return {};
  }
  if (::link(temporary.c_str(), path.c_str()) != 0) {
    if (errno == EEXIST) return fail(text::fill(text::kAlreadyExists, {path.string()}));
    return fail(cannot(text::kCannotWrite, path, errno));
  }
  ::unlink(temporary.c_str());
  return {};
}

void sync_folder(const std::filesystem::path& path) {
  int fd = ::open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

Result<std::string> read_file(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(cannot(text::kCannotRead, path, errno));
  std::string content;
  char buffer[65536];
  while (true) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      int error = errno;
      ::close(fd);
      return fail(cannot(text::kCannotRead, path, error));
    }
    content.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return content;
}

Result<void> write_files(std::span<const OutputFile> files, Existing existing) {
  if (auto ready = sodium_ready(); !ready) return fail(ready.error().message);
  std::vector<std::filesystem::path> temporaries;
  auto remove_temporaries = [&](std::size_t from) {
    for (std::size_t i = from; i < temporaries.size(); ++i) ::unlink(temporaries[i].c_str());
  };
  for (const OutputFile& file : files) {
    auto temporary = write_temporary(file);
    if (!temporary) {
      remove_temporaries(0);
      return fail(temporary.error().message);
    }
    temporaries.push_back(std::move(*temporary));
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    auto placed = put_in_place(temporaries[i], files[i].path, existing);
    if (!placed) {
      remove_temporaries(i);
      // The files put in place so far are new ones (or replaced ones that cannot come back).
      if (existing == Existing::refuse) {
        for (std::size_t j = 0; j < i; ++j) ::unlink(files[j].path.c_str());
      }
      return fail(placed.error().message);
    }
  }
  for (const OutputFile& file : files) sync_folder(file.path);
  return {};
}

Result<void> refuse_existing(const std::filesystem::path& path) {
  struct stat info;
  if (::lstat(path.c_str(), &info) == 0) {
    return fail(text::fill(text::kAlreadyExists, {path.string()}));
  }
  return {};
}

}  // namespace pellucora::release
