#include "updates/install/zip_extract.h"

#include <zip.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/ascii.h"
#include "base/handle.h"
#include "base/text.h"
#include "updates/messages.h"
#include "shell/system.h"

namespace pellucora::updates {
namespace {

using Archive = Handle<zip_t*, zip_discard>;
using Entry = Handle<zip_file_t*, zip_fclose>;

std::string unsafe(std::string_view name) { return fill(text::kUnsafeArchiveEntry, {name}); }

Result<Archive> open_archive(std::string_view bytes) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (source == nullptr) {
    std::string message = zip_error_strerror(&error);
    zip_error_fini(&error);
    return fail(message);
  }
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
  if (archive == nullptr) {
    zip_source_free(source);
    std::string message = zip_error_strerror(&error);
    zip_error_fini(&error);
    return fail(message);
  }
  zip_error_fini(&error);
  return Archive(archive);
}

Result<void> extract_entry(zip_t* archive, zip_uint64_t index,
                           const std::filesystem::path& target) {
  Entry entry(zip_fopen_index(archive, index, 0));
  if (!entry) return fail(zip_strerror(archive));
  auto file = shell::system::create_file(target, shell::system::FileCreation::replace);
  if (!file) return fail(file.error().message);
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

}  // namespace

Result<std::filesystem::path> archive_entry_path(std::string_view name) {
  if (name.empty()) return fail(unsafe(name));
  if (name.find('\\') != std::string_view::npos) return fail(unsafe(name));
  if (name.front() == '/') return fail(unsafe(name));
  if (name.size() >= 2 && is_ascii_alpha(name[0]) && name[1] == ':') return fail(unsafe(name));
  // Resolved lexically: extraction creates no symbolic links, so "a/.." is the folder itself.
  std::vector<std::string_view> segments;
  std::string_view rest = name;
  while (!rest.empty()) {
    std::size_t slash = rest.find('/');
    std::string_view segment = rest.substr(0, slash);
    if (segment == "..") {
      if (segments.empty()) return fail(unsafe(name));
      segments.pop_back();
    } else if (!segment.empty() && segment != ".") {
      segments.push_back(segment);
    }
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  std::filesystem::path relative;
  for (std::string_view segment : segments) relative /= std::string(segment);
  return relative;
}

Result<void> extract_zip(std::string_view bytes, const std::filesystem::path& folder) {
  auto archive = open_archive(bytes);
  if (!archive) return fail(archive.error().message);
  zip_int64_t count = zip_get_num_entries(archive->get(), 0);
  if (count < 0) return fail(zip_strerror(archive->get()));

  struct Planned {
    zip_uint64_t index;
    std::filesystem::path relative;
    bool directory;
  };
  std::vector<Planned> plan;
  for (zip_uint64_t index = 0; index < static_cast<zip_uint64_t>(count); ++index) {
    const char* name = zip_get_name(archive->get(), index, ZIP_FL_ENC_GUESS);
    if (name == nullptr) return fail(zip_strerror(archive->get()));
    std::string_view entry_name(name);
    auto relative = archive_entry_path(entry_name);
    if (!relative) return fail(relative.error().message);
    bool directory = entry_name.ends_with('/');
    if (relative->empty() && !directory) return fail(unsafe(entry_name));
    plan.push_back({index, std::move(*relative), directory});
  }

  for (const Planned& entry : plan) {
    std::filesystem::path target = folder / entry.relative;
    std::error_code error;
    std::filesystem::create_directories(entry.directory ? target : target.parent_path(), error);
    if (error) return fail(shell::system::os_error_message(error));
    if (entry.directory) continue;
    if (auto written = extract_entry(archive->get(), entry.index, target); !written) {
      return fail(written.error().message);
    }
  }
  return {};
}

}  // namespace pellucora::updates
