#pragma once

#include <string_view>

// Short reasons carried by a failed parse, named after the URL Standard's
// validation errors (https://url.spec.whatwg.org/#validation-error).
namespace pellucora::url::reason {

inline constexpr std::string_view kMissingSchemeNonRelative =
    "missing-scheme-non-relative-URL: relative URL without a usable base";
inline constexpr std::string_view kHostMissing = "host-missing: the URL needs a host";
inline constexpr std::string_view kPortOutOfRange = "port-out-of-range: port above 65535";
inline constexpr std::string_view kPortInvalid = "port-invalid: port is not a number";
inline constexpr std::string_view kIpv6Unclosed = "IPv6-unclosed: missing ']'";
inline constexpr std::string_view kIpv6Invalid = "IPv6-invalid: malformed IPv6 address";
inline constexpr std::string_view kIpv4Invalid = "IPv4-invalid: malformed IPv4 address";
inline constexpr std::string_view kHostInvalidCodePoint =
    "host-invalid-code-point: forbidden character in host";
inline constexpr std::string_view kDomainInvalidCodePoint =
    "domain-invalid-code-point: forbidden character in domain";
inline constexpr std::string_view kDomainToAscii = "domain-to-ASCII: invalid domain name";
inline constexpr std::string_view kTooLong = "URL longer than 4 GiB";
inline constexpr std::string_view kIdnaUnavailable = "domain-to-ASCII: IDNA support unavailable";

}  // namespace pellucora::url::reason
