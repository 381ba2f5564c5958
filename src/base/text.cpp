/*
 * Small string helpers: positional "{}" filling, in-place replacement, and line splitting that
 * returns views into the caller's text, which must outlive the result.
 */
#include "base/text.h"

namespace pellucora {

std::string fill(std::string_view pattern, std::initializer_list<std::string_view> values) {
  std::string out;
  auto value = values.begin();
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    // A "{}" is consumed only while values remain, so fill("{} of {}", {"3"}) gives "3 of {}";
    // surplus values are ignored.
    if (pattern[i] == '{' && i + 1 < pattern.size() && pattern[i + 1] == '}' &&
        value != values.end()) {
      out.append(*value++);
      ++i;
    } else {
      out.push_back(pattern[i]);
    }
  }
  return out;
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
    text.replace(at, from.size(), to);
    // Scanning resumes after the inserted text, so output is never rescanned: replacing "a" by
    // "aa" in "aa" ends with "aaaa".
    at += to.size();
  }
}

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // Only a carriage return just before a line feed is dropped. "a\r\nb\n" gives "a" and "b",
    // while a final "a\r" keeps its "\r".
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace pellucora
