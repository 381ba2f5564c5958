#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pellucora::url {

// Appends `bytes` to `out`, each byte for which `encode` holds written as "%XX" with upper-case
// hex digits (https://url.spec.whatwg.org/#percent-encode).
template <class Predicate>
void percent_encode(std::string& out, std::string_view bytes, Predicate encode) {
  constexpr std::string_view upper_hex = "0123456789ABCDEF";
  std::size_t run_start = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (!encode(c)) continue;
    out.append(bytes.substr(run_start, i - run_start));
    const char escaped[3] = {'%', upper_hex[c >> 4], upper_hex[c & 0xF]};
    out.append(escaped, 3);
    run_start = i + 1;
  }
  out.append(bytes.substr(run_start));
}

// https://url.spec.whatwg.org/#percent-decode: "%XX" with two hex digits becomes that byte;
// everything else is copied as it stands.
std::string percent_decode(std::string_view bytes);

}  // namespace pellucora::url

namespace pellucora::url::detail {

// The percent-encode sets of https://url.spec.whatwg.org/#percent-encoded-bytes.
// Bytes >= 0x80 are in every set, so encoding UTF-8 bytes one by one equals
// UTF-8 percent-encoding their code points.
enum class EncodeSet : std::uint8_t {
  c0_control = 1 << 0,     // #c0-control-percent-encode-set
  fragment = 1 << 1,       // #fragment-percent-encode-set
  query = 1 << 2,          // #query-percent-encode-set
  special_query = 1 << 3,  // #special-query-percent-encode-set
  path = 1 << 4,           // #path-percent-encode-set
  userinfo = 1 << 5,       // #userinfo-percent-encode-set
};

bool in_encode_set(unsigned char byte, EncodeSet set);

// Appends `bytes` to `out`, each byte of `set` written as "%XX".
void append_percent_encoded(std::string& out, std::string_view bytes, EncodeSet set);

// https://url.spec.whatwg.org/#percent-decode: "%XX" with two hex digits
// becomes that byte; everything else is copied as it stands.
void append_percent_decoded(std::string& out, std::string_view bytes);

}  // namespace pellucora::url::detail
