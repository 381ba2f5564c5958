#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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
