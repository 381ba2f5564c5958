/*
 * Parses and serialises IP addresses for the host parser. IPv4 text of one to four dotted parts in
 * decimal, hex or octal becomes a 32-bit value, bracket-free IPv6 text becomes eight 16-bit
 * pieces, and each is written back in canonical text. ends_in_a_number decides whether a domain is
 * read as IPv4 at all, and it shares with parse_ipv4 one part parser that saturates large numbers
 * instead of overflowing.
 */
#include "url/ip_address.h"

#include <charconv>
#include <cstddef>

#include "base/ascii.h"

namespace pellucora::url::detail {
namespace {

// Above every value an IPv4 part may have; longer numbers saturate here.
constexpr std::uint64_t kIpv4NumberCap = std::uint64_t{1} << 33;

// https://url.spec.whatwg.org/#ipv4-number-parser
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) {
  if (input.empty()) return std::nullopt;
  unsigned radix = 10;
  // "0x" or "0X" selects hex, and any other leading "0" followed by more characters selects octal,
  // so "010" is 8, "0" is decimal 0 and a bare "0x" yields 0.
  if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
    input.remove_prefix(2);
    radix = 16;
  } else if (input.size() >= 2 && input[0] == '0') {
    input.remove_prefix(1);
    radix = 8;
  }
  std::uint64_t value = 0;
  for (const char c : input) {
    unsigned digit = 0;
    if (radix == 16 && is_ascii_hex_digit(c)) {
      digit = static_cast<unsigned>(hex_value(c));
    } else if (is_ascii_digit(c) && static_cast<unsigned>(c - '0') < radix) {
      digit = static_cast<unsigned>(c - '0');
    } else {
      return std::nullopt;
    }
    value = value * radix + digit;
    // Capping at 2^33 keeps the next value * 16 + 15 within 64 bits, and a capped part still fails
    // every range check in parse_ipv4.
    if (value > kIpv4NumberCap) value = kIpv4NumberCap;
  }
  return value;
}

bool all_ascii_digits(std::string_view s) {
  for (const char c : s) {
    if (!is_ascii_digit(c)) return false;
  }
  return true;
}

}  // namespace

bool ends_in_a_number(std::string_view domain) {
  // One trailing dot is ignored, so "1.2." is judged by "2"; "." alone is not a number.
  if (!domain.empty() && domain.back() == '.') {
    if (domain.size() == 1) return false;
    domain.remove_suffix(1);
  }
  // A number ends in a digit, a hex digit, or the "x" of a bare "0x".
  if (domain.empty() || !(is_ascii_hex_digit(domain.back()) || (domain.back() | 0x20) == 'x')) {
    return false;
  }
  // Only the last label counts: "a.0x" is a number (0), while "a.bad" is not, since "bad" is
  // neither all digits nor valid decimal.
  const std::size_t dot = domain.rfind('.');
  const std::string_view last = dot == std::string_view::npos ? domain : domain.substr(dot + 1);
  if (!last.empty() && all_ascii_digits(last)) return true;
  return parse_ipv4_number(last).has_value();
}

std::optional<std::uint32_t> parse_ipv4(std::string_view input) {
  // One trailing dot is dropped; any other empty part, as in "1..2", fails in parse_ipv4_number.
  if (!input.empty() && input.back() == '.' && input.size() > 1) input.remove_suffix(1);
  std::array<std::uint64_t, 4> numbers{};
  std::size_t count = 0;
  while (true) {
    const std::size_t dot = input.find('.');
    const std::string_view part = input.substr(0, dot);
    if (count == numbers.size()) return std::nullopt;
    const auto number = parse_ipv4_number(part);
    if (!number) return std::nullopt;
    numbers[count++] = *number;
    if (dot == std::string_view::npos) break;
    input.remove_prefix(dot + 1);
  }
  for (std::size_t i = 0; i + 1 < count; ++i) {
    if (numbers[i] > 255) return std::nullopt;
  }
  const std::uint64_t last = numbers[count - 1];
  // The last part fills the bytes the other parts leave free, so it must be below 256^(5 - count).
  // For "127.1" it must be below 2^24, and the result is 127 << 24 plus 1, that is 127.0.0.1.
  if (last >= (std::uint64_t{1} << (8 * (5 - count)))) return std::nullopt;
  std::uint64_t address = last;
  for (std::size_t i = 0; i + 1 < count; ++i) address += numbers[i] << (8 * (3 - i));
  return static_cast<std::uint32_t>(address);
}

std::optional<Ipv6Address> parse_ipv6(std::string_view input) {
  Ipv6Address address{};
  std::size_t piece_index = 0;
  std::optional<std::size_t> compress;
  std::size_t pointer = 0;
  const auto at = [&](std::size_t i) -> int {
    return i < input.size() ? static_cast<unsigned char>(input[i]) : -1;
  };

  // A leading ":" must be "::"; the parser then moves to piece 1 and marks that piece as where the
  // gap goes.
  if (at(pointer) == ':') {
    if (at(pointer + 1) != ':') return std::nullopt;
    pointer += 2;
    ++piece_index;
    compress = piece_index;
  }
  while (at(pointer) != -1) {
    if (piece_index == 8) return std::nullopt;
    if (at(pointer) == ':') {
      if (compress) return std::nullopt;
      ++pointer;
      ++piece_index;
      compress = piece_index;
      continue;
    }
    unsigned value = 0;
    std::size_t length = 0;
    // At most four hex digits are read; a fifth is left at `pointer` and fails the checks below.
    while (length < 4 && is_ascii_hex_digit(at(pointer))) {
      value = value * 0x10 + static_cast<unsigned>(hex_value(at(pointer)));
      ++pointer;
      ++length;
    }
    if (at(pointer) == '.') {
      // An embedded IPv4 address fills the last two pieces.
      if (length == 0) return std::nullopt;
      // The digits just read are re-read as decimal IPv4. That needs two free pieces, so
      // piece_index may be at most 6.
      pointer -= length;
      if (piece_index > 6) return std::nullopt;
      std::size_t numbers_seen = 0;
      while (at(pointer) != -1) {
        std::optional<unsigned> ipv4_piece;
        if (numbers_seen > 0) {
          if (at(pointer) == '.' && numbers_seen < 4) {
            ++pointer;
          } else {
            return std::nullopt;
          }
        }
        if (!is_ascii_digit(at(pointer))) return std::nullopt;
        while (is_ascii_digit(at(pointer))) {
          const auto number = static_cast<unsigned>(at(pointer) - '0');
          if (!ipv4_piece) {
            ipv4_piece = number;
          } else if (*ipv4_piece == 0) {
            return std::nullopt;
          } else {
            ipv4_piece = *ipv4_piece * 10 + number;
          }
          if (*ipv4_piece > 255) return std::nullopt;
          ++pointer;
        }
        address[piece_index] =
            static_cast<std::uint16_t>(address[piece_index] * 0x100 + *ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece_index;
      }
      if (numbers_seen != 4) return std::nullopt;
      break;
    }
    if (at(pointer) == ':') {
      ++pointer;
      if (at(pointer) == -1) return std::nullopt;
    } else if (at(pointer) != -1) {
      return std::nullopt;
    }
    address[piece_index] = static_cast<std::uint16_t>(value);
    ++piece_index;
  }
  if (compress) {
    // Moves the pieces parsed after "::" to the end: for "1::2", compress is 2 and the single
    // piece at index 2 is swapped into index 7, giving 1:0:0:0:0:0:0:2.
    std::size_t swaps = piece_index - *compress;
    piece_index = 7;
    while (piece_index != 0 && swaps > 0) {
      std::swap(address[piece_index], address[*compress + swaps - 1]);
      --piece_index;
      --swaps;
    }
  } else if (piece_index != 8) {
    return std::nullopt;
  }
  return address;
}

void append_ipv4(std::string& out, std::uint32_t address) {
  char digits[4];
  for (int shift = 24; shift >= 0; shift -= 8) {
    const auto part = static_cast<unsigned>((address >> shift) & 0xFF);
    const auto end = std::to_chars(digits, digits + sizeof digits, part).ptr;
    out.append(digits, end);
    if (shift != 0) out.push_back('.');
  }
}

void append_ipv6(std::string& out, const Ipv6Address& address) {
  // The first longest run of two or more zero pieces is written as "::".
  std::optional<std::size_t> compress;
  std::size_t best_length = 1;
  for (std::size_t i = 0; i < address.size();) {
    if (address[i] != 0) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < address.size() && address[end] == 0) ++end;
    if (end - i > best_length) {
      best_length = end - i;
      compress = i;
    }
    i = end;
  }
  char digits[4];
  for (std::size_t i = 0; i < address.size(); ++i) {
    if (compress && i == *compress) {
      // The previous piece already wrote its ":", so only a run at index 0 needs both colons;
      // after the run, `i` skips to its last zero.
      out.append(i == 0 ? "::" : ":");
      i += best_length - 1;
      continue;
    }
    // Pieces are written as lower-case hex without leading zeros.
    const auto end = std::to_chars(digits, digits + sizeof digits, address[i], 16).ptr;
    out.append(digits, end);
    if (i != 7) out.push_back(':');
  }
}

}  // namespace pellucora::url::detail
