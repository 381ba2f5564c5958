/*
 * Splits form-encoded text into ordered, decoded name/value pairs by slicing views of the input,
 * and finds the first value stored under a name.
 */
#include "url/form_urlencoded.h"

#include <algorithm>

#include "url/percent_encoding.h"
#include "base/utf8.h"

namespace pellucora::url {
namespace {

// "+" to space, percent-decode, then UTF-8 decode without BOM.
std::string decode_form_component(std::string_view raw) {
  std::string plus_replaced(raw);
  // Plus signs become spaces before percent-decoding, so "a+b%2Bc" decodes to "a b+c" with a
  // literal plus.
  std::replace(plus_replaced.begin(), plus_replaced.end(), '+', ' ');
  std::string decoded;
  decoded.reserve(plus_replaced.size());
  detail::append_percent_decoded(decoded, plus_replaced);
  if (is_valid_utf8(decoded)) return decoded;
  return to_valid_utf8(decoded);
}

}  // namespace

NameValuePairs parse_form_urlencoded(std::string_view input) {
  NameValuePairs pairs;
  while (true) {
    const std::size_t amp = input.find('&');
    const std::string_view sequence = input.substr(0, amp);
    if (!sequence.empty()) {
      const std::size_t equals = sequence.find('=');
      const std::string_view name = sequence.substr(0, equals);
      // Only the first "=" splits: "a=b=c" has value "b=c", and "a" alone gets an empty value.
      const std::string_view value =
          equals == std::string_view::npos ? std::string_view{} : sequence.substr(equals + 1);
      pairs.emplace_back(decode_form_component(name), decode_form_component(value));
    }
    if (amp == std::string_view::npos) break;
    input.remove_prefix(amp + 1);
  }
  return pairs;
}

std::optional<std::string> first_value(const NameValuePairs& pairs, std::string_view name) {
  for (const auto& [pair_name, value] : pairs) {
    // Returns a copy of the first match; nullopt means no pair has this name, which differs from a
    // pair whose value is empty.
    if (pair_name == name) return value;
  }
  return std::nullopt;
}

}  // namespace pellucora::url
