// Any bytes in the permission and zoom files read without a crash, and what is read is written
// back to the same records; any suggested download name comes out as a safe file name.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/utf8.h"
#include "shell/download_names.h"
#include "shell/site_records.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pellucora;
  std::string_view text(reinterpret_cast<const char*>(data), size);

  shell::PermissionAnswers answers = shell::read_permission_answers(text);
  if (shell::read_permission_answers(shell::write_permission_answers(answers)) != answers) {
    std::abort();
  }
  shell::ZoomLevels levels = shell::read_zoom_levels(text);
  if (shell::read_zoom_levels(shell::write_zoom_levels(levels)) != levels) std::abort();

  std::string name = shell::safe_download_name(text);
  bool safe = !name.empty() && name.size() <= shell::max_download_name_bytes &&
              is_valid_utf8(name) && name.front() != '.' && name.front() != ' ' &&
              name.find('/') == std::string::npos && name.find('\\') == std::string::npos;
  for (char c : name) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) safe = false;
  }
  if (!safe) std::abort();
  return 0;
}
