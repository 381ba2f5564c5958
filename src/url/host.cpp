/*
 * Appends the serialised form of a URL's host text to a caller's buffer. Bracketed text goes
 * through the IPv6 parser and serializer, and opaque hosts are checked and percent-encoded. Any
 * other text is a domain: plain ASCII names are only lower-cased, others are percent-decoded and
 * run through domain_to_ascii, and the ASCII result is re-read as IPv4 when its last label looks
 * numeric.
 */
#include "url/host.h"

#include "base/ascii.h"
#include "url/failure_reasons.h"
#include "url/idna.h"
#include "url/ip_address.h"
#include "url/percent_encoding.h"
#include "base/utf8.h"

namespace pellucora::url::detail {
namespace {

// https://url.spec.whatwg.org/#forbidden-host-code-point
constexpr bool is_forbidden_host_code_point(unsigned char c) {
  switch (c) {
    case 0x00:
    case '\t':
    case '\n':
    case '\r':
    case ' ':
    case '#':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|':
      return true;
    default:
      return false;
  }
}

// https://url.spec.whatwg.org/#forbidden-domain-code-point
constexpr bool is_forbidden_domain_code_point(unsigned char c) {
  return is_forbidden_host_code_point(c) || c < 0x20 || c == '%' || c == 0x7F;
}

// https://url.spec.whatwg.org/#concept-opaque-host-parser
Result<void> parse_opaque_host(std::string_view input, std::string& out) {
  for (const char c : input) {
    if (is_forbidden_host_code_point(static_cast<unsigned char>(c))) {
      return fail(std::string(reason::kHostInvalidCodePoint));
    }
  }
  // Allowed bytes are kept as written; only C0 controls and bytes above 0x7E become "%XX".
  append_percent_encoded(out, input, EncodeSet::c0_control);
  return {};
}

enum class FastDomain { done, forbidden, needs_full_processing };

// A domain that is ASCII, has no percent-escapes and no "xn--" label needs no
// more than lower-casing from domain to ASCII (see the note at
// https://url.spec.whatwg.org/#concept-domain-to-ascii). Appends it to `out`
// in that case, checking forbidden domain code points on the way.
FastDomain append_plain_ascii_domain(std::string_view input, std::string& out) {
  bool label_start = true;
  for (std::size_t i = 0; i < input.size(); ++i) {
    const auto c = static_cast<unsigned char>(input[i]);
    // Non-ASCII bytes and "%" go to the full path before any forbidden-byte check, because escapes
    // have to be decoded first.
    if (c >= 0x80 || c == '%') return FastDomain::needs_full_processing;
    // label_start is true at index 0 and after each dot, so "a.XN--b" needs full processing but
    // "axn--b" does not.
    if (label_start && i + 4 <= input.size() && (input[i] | 0x20) == 'x' &&
        (input[i + 1] | 0x20) == 'n' && input[i + 2] == '-' && input[i + 3] == '-') {
      return FastDomain::needs_full_processing;
    }
    if (is_forbidden_domain_code_point(c)) return FastDomain::forbidden;
    label_start = c == '.';
  }
  const std::size_t start = out.size();
  out.append(input);
  for (std::size_t i = start; i < out.size(); ++i) {
    out[i] = to_ascii_lower(out[i]);
  }
  return FastDomain::done;
}

// https://url.spec.whatwg.org/#host-parsing, the domain steps: percent-decode,
// UTF-8 decode without BOM, domain to ASCII, then forbidden code points.
Result<void> append_ascii_domain(std::string_view input, std::string& out) {
  switch (append_plain_ascii_domain(input, out)) {
    case FastDomain::done:
      return {};
    case FastDomain::forbidden:
      return fail(std::string(reason::kDomainInvalidCodePoint));
    case FastDomain::needs_full_processing:
      break;
  }
  // Per-thread buffers reused across calls: `decoded` is cleared and `domain` is overwritten whole
  // before each use.
  thread_local std::string decoded;
  thread_local std::string domain;
  decoded.clear();
  append_percent_decoded(decoded, input);
  std::string_view domain_view = decoded;
  if (!pellucora::is_valid_utf8(decoded)) {
    domain = to_valid_utf8(decoded);
    domain_view = domain;
  }
  const std::size_t start = out.size();
  if (auto ascii = domain_to_ascii(domain_view, out); !ascii) return ascii;
  const std::string_view ascii_domain = std::string_view(out).substr(start);
  if (ascii_domain.empty()) return fail(std::string(reason::kDomainToAscii));
  // Decoding can produce forbidden bytes, so the ASCII result is checked again: "a%20b" becomes "a
  // b", its space fails, and `out` is cut back to `start`.
  for (const char c : ascii_domain) {
    if (is_forbidden_domain_code_point(static_cast<unsigned char>(c))) {
      out.resize(start);
      return fail(std::string(reason::kDomainInvalidCodePoint));
    }
  }
  return {};
}

}  // namespace

Result<void> parse_host(std::string_view input, bool is_opaque, std::string& out) {
  if (!input.empty() && input.front() == '[') {
    // A lone "[" or text not ending in "]" fails; the brackets are stripped for parsing and
    // written back around the address.
    if (input.size() < 2 || input.back() != ']') return fail(std::string(reason::kIpv6Unclosed));
    const auto address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address) return fail(std::string(reason::kIpv6Invalid));
    out.push_back('[');
    append_ipv6(out, *address);
    out.push_back(']');
    return {};
  }
  if (is_opaque) return parse_opaque_host(input, out);

  const std::size_t start = out.size();
  if (auto domain = append_ascii_domain(input, out); !domain) return domain;
  const std::string_view ascii_domain = std::string_view(out).substr(start);
  if (ends_in_a_number(ascii_domain)) {
    const auto address = parse_ipv4(ascii_domain);
    out.resize(start);
    if (!address) return fail(std::string(reason::kIpv4Invalid));
    append_ipv4(out, *address);
  }
  return {};
}

}  // namespace pellucora::url::detail
