/*
 * Keeps every URL percent-encode set as one bit in a 256-entry table computed at compile time, and
 * encodes or decodes byte strings with it. Encoding tests each byte against the chosen set's bit;
 * decoding replaces valid "%XX" escapes and copies other bytes in runs.
 */
#include "url/percent_encoding.h"

#include <array>
#include <cstddef>

#include "base/ascii.h"

namespace pellucora::url::detail {
namespace {

constexpr std::uint8_t bit(EncodeSet set) { return static_cast<std::uint8_t>(set); }

constexpr bool is_one_of(unsigned char c, std::string_view chars) {
  return chars.find(static_cast<char>(c)) != std::string_view::npos;
}

constexpr std::array<std::uint8_t, 256> make_encode_table() {
  std::array<std::uint8_t, 256> table{};
  for (unsigned value = 0; value < 256; ++value) {
    const auto c = static_cast<unsigned char>(value);
    const bool c0 = c < 0x20 || c > 0x7E;
    // Each set is built from a smaller one: special_query and path extend query, userinfo extends
    // path, and all of them include every byte below 0x20 or above 0x7E.
    const bool fragment = c0 || is_one_of(c, " \"<>`");
    const bool query = c0 || is_one_of(c, " \"#<>");
    const bool special_query = query || c == '\'';
    const bool path = query || is_one_of(c, "?^`{}");
    const bool userinfo = path || is_one_of(c, "/:;=@[\\]^|");
    std::uint8_t bits = 0;
    if (c0) bits |= bit(EncodeSet::c0_control);
    if (fragment) bits |= bit(EncodeSet::fragment);
    if (query) bits |= bit(EncodeSet::query);
    if (special_query) bits |= bit(EncodeSet::special_query);
    if (path) bits |= bit(EncodeSet::path);
    if (userinfo) bits |= bit(EncodeSet::userinfo);
    table[value] = bits;
  }
  return table;
}

constexpr std::array<std::uint8_t, 256> kEncodeTable = make_encode_table();

}  // namespace

bool in_encode_set(unsigned char byte, EncodeSet set) {
  return (kEncodeTable[byte] & bit(set)) != 0;
}

void append_percent_encoded(std::string& out, std::string_view bytes, EncodeSet set) {
  const std::uint8_t mask = bit(set);
  percent_encode(out, bytes, [mask](unsigned char c) { return (kEncodeTable[c] & mask) != 0; });
}

void append_percent_decoded(std::string& out, std::string_view bytes) {
  std::size_t run_start = 0;
  // The loop stops two bytes before the end, so a trailing "%" or "%4" is copied unchanged by the
  // final append.
  for (std::size_t i = 0; i + 2 < bytes.size(); ++i) {
    if (bytes[i] != '%' || !is_ascii_hex_digit(bytes[i + 1]) || !is_ascii_hex_digit(bytes[i + 2])) {
      continue;
    }
    out.append(bytes.substr(run_start, i - run_start));
    out.push_back(static_cast<char>(hex_value(bytes[i + 1]) * 16 + hex_value(bytes[i + 2])));
    // Decoded output is never rescanned: "%2541" becomes "%41", not "A".
    i += 2;
    run_start = i + 1;
  }
  out.append(bytes.substr(run_start));
}

}  // namespace pellucora::url::detail

namespace pellucora::url {

std::string percent_decode(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  detail::append_percent_decoded(out, bytes);
  return out;
}

}  // namespace pellucora::url
