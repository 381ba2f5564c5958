/*
 * Validates and repairs UTF-8 with one byte-level scanner, valid_sequence_length, that all three
 * public functions share. Validation stops at the scanner's first zero. Repair appends the
 * replacement sequence for each invalid run and then skips exactly the bytes the scanner reported.
 * utf8_sequence_length returns the scanner's length and drops the invalid run's size.
 */
#include "base/utf8.h"

#include <cstdint>

namespace pellucora {
namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";

// Length of the valid UTF-8 sequence at `at`, or 0 with `invalid_length` set to
// how many bytes form the maximal invalid subsequence there.
std::size_t valid_sequence_length(std::string_view text, std::size_t at,
                                  std::size_t& invalid_length) {
  auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  std::uint8_t lead = byte(at);
  invalid_length = 1;
  if (lead < 0x80) return 1;
  std::size_t needed;
  // The first continuation byte's range narrows for four leads. This rejects overlong forms (E0,
  // F0), UTF-16 surrogates (ED) and code points above U+10FFFF (F4); later continuations always
  // use 80 to BF.
  std::uint8_t lower = 0x80, upper = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    needed = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    needed = 2;
    if (lead == 0xE0) lower = 0xA0;
    if (lead == 0xED) upper = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    needed = 3;
    if (lead == 0xF0) lower = 0x90;
    if (lead == 0xF4) upper = 0x8F;
  } else {
    // Lone continuation bytes, C0, C1 and F5 to FF never start a sequence, so each forms a
    // one-byte invalid run.
    return 0;
  }
  for (std::size_t i = 1; i <= needed; ++i) {
    if (at + i >= text.size()) return 0;
    std::uint8_t continuation = byte(at + i);
    if (continuation < lower || continuation > upper) return 0;
    lower = 0x80;
    upper = 0xBF;
    // invalid_length counts the lead plus every continuation accepted so far. A truncated "E2 82"
    // at the end of the text is one invalid run of two bytes. "E0 80" stops at its first
    // continuation, so only the lead is replaced and 80 is judged as a run of its own.
    invalid_length = i + 1;
  }
  return needed + 1;
}

}  // namespace

std::size_t utf8_sequence_length(std::string_view text, std::size_t at) {
  std::size_t invalid_length = 0;
  return valid_sequence_length(text, at, invalid_length);
}

bool is_valid_utf8(std::string_view text) {
  std::size_t invalid_length = 0;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t length = valid_sequence_length(text, at, invalid_length);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

std::string to_valid_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t invalid_length = 0;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t length = valid_sequence_length(text, at, invalid_length);
    if (length == 0) {
      out.append(replacement);
      at += invalid_length;
    } else {
      out.append(text.substr(at, length));
      at += length;
    }
  }
  return out;
}

}  // namespace pellucora
