#include "shell/download_names.h"

#include <cstddef>

#include "base/utf8.h"

namespace pellucora::shell {
namespace {

constexpr std::string_view fallback_name = "download";
constexpr std::string_view compound_inner_extension = ".tar";

bool is_control(unsigned char byte) { return byte < 0x20 || byte == 0x7f; }

// Where the extension starts (the last dot that is not the first character), or the end.
std::size_t extension_start(std::string_view name) {
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return name.size();
  std::string_view stem = name.substr(0, dot);
  if (stem.size() > compound_inner_extension.size() && stem.ends_with(compound_inner_extension)) {
    return dot - compound_inner_extension.size();
  }
  return dot;
}

// The longest prefix of `text` of at most `bytes` bytes that ends on a character boundary.
std::string_view utf8_prefix(std::string_view text, std::size_t bytes) {
  std::size_t end = 0;
  while (end < text.size()) {
    std::size_t length = utf8_sequence_length(text, end);
    if (length == 0 || end + length > bytes) break;
    end += length;
  }
  return text.substr(0, end);
}

std::string trimmed(std::string_view text) {
  std::size_t first = text.find_first_not_of(". ");
  if (first == std::string_view::npos) return {};
  std::size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

}  // namespace

std::string safe_download_name(std::string_view suggested) {
  std::string valid = to_valid_utf8(suggested);
  std::string cleaned;
  cleaned.reserve(valid.size());
  for (char c : valid) {
    if (c == '/' || c == '\\') {
      cleaned += '_';
    } else if (!is_control(static_cast<unsigned char>(c))) {
      cleaned += c;
    }
  }
  std::string name = trimmed(cleaned);
  if (name.size() > max_download_name_bytes) {
    std::size_t start = extension_start(name);
    std::string_view extension = std::string_view(name).substr(start);
    if (extension.size() > max_download_name_bytes / 2) extension = {};
    std::string_view stem = std::string_view(name).substr(0, start);
    name = std::string(utf8_prefix(stem, max_download_name_bytes - extension.size())) +
           std::string(extension);
    name = trimmed(name);
  }
  return name.empty() || name == "." || name == ".." ? std::string(fallback_name) : name;
}

std::string numbered_download_name(std::string_view name, int n) {
  if (n <= 0) return std::string(name);
  std::size_t start = extension_start(name);
  return std::string(name.substr(0, start)) + " (" + std::to_string(n) + ")" +
         std::string(name.substr(start));
}

}  // namespace pellucora::shell
