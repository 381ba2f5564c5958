#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pellucora::url::detail {

using Ipv6Address = std::array<std::uint16_t, 8>;

// https://url.spec.whatwg.org/#ends-in-a-number-checker
bool ends_in_a_number(std::string_view domain);

// https://url.spec.whatwg.org/#concept-ipv4-parser (decimal, hex and octal
// parts, one to four of them).
std::optional<std::uint32_t> parse_ipv4(std::string_view input);

// https://url.spec.whatwg.org/#concept-ipv6-parser (input without brackets).
std::optional<Ipv6Address> parse_ipv6(std::string_view input);

// https://url.spec.whatwg.org/#concept-ipv4-serializer
void append_ipv4(std::string& out, std::uint32_t address);

// https://url.spec.whatwg.org/#concept-ipv6-serializer (without brackets).
void append_ipv6(std::string& out, const Ipv6Address& address);

}  // namespace pellucora::url::detail
