#include "url/idna.h"

#include "base/ascii.h"
#include "url/uts46.h"

namespace pellucora::url::detail {
namespace {

// Labels starting with "xn--" need UTS #46's Punycode validation even when the
// whole domain is ASCII.
bool has_ace_label(std::string_view domain) {
  std::size_t label_start = 0;
  while (label_start <= domain.size()) {
    const std::string_view rest = domain.substr(label_start);
    if (rest.size() >= 4 && (rest[0] | 0x20) == 'x' && (rest[1] | 0x20) == 'n' && rest[2] == '-' &&
        rest[3] == '-') {
      return true;
    }
    const std::size_t dot = rest.find('.');
    if (dot == std::string_view::npos) break;
    label_start += dot + 1;
  }
  return false;
}

}  // namespace

Result<void> domain_to_ascii(std::string_view domain, std::string& out) {
  // For an ASCII domain without ACE labels, ToASCII only lower-cases.
  if (is_ascii(domain) && !has_ace_label(domain)) {
    const std::size_t start = out.size();
    out.append(domain);
    for (std::size_t i = start; i < out.size(); ++i) out[i] = to_ascii_lower(out[i]);
    return {};
  }
  return uts46_to_ascii(domain, out);
}

}  // namespace pellucora::url::detail
