#include "base/diagnostic.h"

#include <cstdint>
#include <cstdio>

#include "base/utf8.h"

namespace pellucora {
namespace {

constexpr char hex_digits[] = "0123456789abcdef";

void append_hex(std::string& out, std::uint32_t value, int digits) {
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) {
    out.push_back(hex_digits[(value >> shift) & 0xF]);
  }
}

void append_byte_escape(std::string& out, std::uint8_t byte) {
  switch (byte) {
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\t':
      out += "\\t";
      return;
    default:
      out += "\\x";
      append_hex(out, byte, 2);
  }
}

// The code point of a valid two- or three-byte sequence that must be escaped, or 0.
std::uint32_t escaped_code_point(std::string_view sequence) {
  auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(sequence[i]); };
  if (sequence.size() == 2 && byte(0) == 0xC2 && byte(1) <= 0x9F) return byte(1);  // C1
  if (sequence.size() == 3 && byte(0) == 0xE2 && byte(1) == 0x80 &&
      (byte(2) == 0xA8 || byte(2) == 0xA9)) {
    return 0x2000u | (byte(2) & 0x3Fu);  // U+2028, U+2029
  }
  return 0;
}

}  // namespace

std::string escape_diagnostic(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    auto byte = static_cast<std::uint8_t>(text[at]);
    if (byte < 0x20 || byte == 0x7F) {
      append_byte_escape(out, byte);
      ++at;
      continue;
    }
    std::size_t length = utf8_sequence_length(text, at);
    if (length == 0) {
      append_byte_escape(out, byte);
      ++at;
      continue;
    }
    std::string_view sequence = text.substr(at, length);
    if (std::uint32_t code_point = escaped_code_point(sequence)) {
      out += "\\u";
      append_hex(out, code_point, 4);
    } else {
      out.append(sequence);
    }
    at += length;
  }
  return out;
}

void write_diagnostic(std::string_view line) {
  std::string text = escape_diagnostic(line);
  text.push_back('\n');
  // One call on the unbuffered, internally locked stream: lines from different threads never
  // interleave.
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace pellucora
