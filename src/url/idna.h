#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace pellucora::url::detail {

// https://url.spec.whatwg.org/#concept-domain-to-ascii with beStrict false:
// UTS #46 ToASCII (nontransitional, CheckBidi and CheckJoiners on,
// CheckHyphens, UseSTD3ASCIIRules and VerifyDnsLength off). `domain` is
// well-formed UTF-8; the ASCII result is appended to `out`.
Result<void> domain_to_ascii(std::string_view domain, std::string& out);

}  // namespace pellucora::url::detail
