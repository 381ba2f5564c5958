#include "platform/zip/libzip_archive.h"

#include <zip.h>

#include <cstdio>
#include <vector>

#include "base/handle.h"
#include "shell/system.h"

namespace pellucora::platform {
namespace {

using Archive = Handle<zip_t*, zip_discard>;
using Entry = Handle<zip_file_t*, zip_fclose>;

std::string take_message(zip_error_t& error) {
  std::string message = zip_error_strerror(&error);
  zip_error_fini(&error);
  return message;
}

class LibzipArchive final : public shell::ZipArchive {
 public:
  explicit LibzipArchive(Archive archive) : archive_(std::move(archive)) {}

  Result<std::vector<std::string>> entry_names() override {
    zip_int64_t count = zip_get_num_entries(archive_.get(), 0);
    if (count < 0) return fail(zip_strerror(archive_.get()));
    std::vector<std::string> names;
    for (zip_uint64_t index = 0; index < static_cast<zip_uint64_t>(count); ++index) {
      const char* name = zip_get_name(archive_.get(), index, ZIP_FL_ENC_GUESS);
      if (name == nullptr) return fail(zip_strerror(archive_.get()));
      names.emplace_back(name);
    }
    return names;
  }

  Result<void> extract(std::size_t index, const std::filesystem::path& target) override {
    Entry entry(zip_fopen_index(archive_.get(), index, 0));
    if (!entry) return fail(zip_strerror(archive_.get()));
    auto file = shell::system::create_file(target, shell::system::FileCreation::replace);
    if (!file) return std::unexpected(file.error());
    std::vector<char> buffer(1 << 16);
    while (true) {
      zip_int64_t read = zip_fread(entry.get(), buffer.data(), buffer.size());
      if (read < 0) return fail(zip_file_strerror(entry.get()));
      if (read == 0) break;
      if (std::fwrite(buffer.data(), 1, static_cast<std::size_t>(read), file->get()) !=
          static_cast<std::size_t>(read)) {
        return fail(shell::system::last_os_error_message());
      }
    }
    if (std::fclose(file->release()) != 0) return fail(shell::system::last_os_error_message());
    return {};
  }

 private:
  Archive archive_;
};

}  // namespace

Result<std::unique_ptr<shell::ZipArchive>> open_libzip_archive(std::string_view bytes) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (source == nullptr) return fail(take_message(error));
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
  if (archive == nullptr) {
    zip_source_free(source);
    return fail(take_message(error));
  }
  zip_error_fini(&error);
  return std::unique_ptr<shell::ZipArchive>(std::make_unique<LibzipArchive>(Archive(archive)));
}

}  // namespace pellucora::platform
