#include "platform/linux/process_info.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include "base/utf8.h"

namespace pellucora::platform::linux_os {

std::vector<std::string> read_launch_arguments() {
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  std::string raw((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<std::string> arguments;
  std::size_t start = 0;
  while (start < raw.size()) {
    std::size_t end = raw.find('\0', start);
    if (end == std::string::npos) end = raw.size();
    arguments.push_back(to_valid_utf8(std::string_view(raw).substr(start, end - start)));
    start = end + 1;
  }
  return arguments;
}

Result<std::filesystem::path> read_executable_path() {
  std::error_code error;
  std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return fail(error.message());
  return path;
}

}  // namespace pellucora::platform::linux_os
