#include <string>
#include <type_traits>

#include "platform/linux/modules.h"
#include "platform/zip/libzip_archive.h"

extern "C" [[gnu::visibility("default")]] pellucora::shell::ZipArchive* pellucora_open_zip(
    const char* bytes, std::size_t size, std::string* error) {
  using namespace pellucora::platform::linux_os;
  static_assert(std::is_same_v<decltype(&pellucora_open_zip), ZipEntry>);
  return hand_over(pellucora::platform::open_libzip_archive({bytes, size}), error);
}
