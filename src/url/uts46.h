#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace pellucora::url::detail {

// UTS #46 ToASCII with the URL Standard's flags (nontransitional, CheckBidi and CheckJoiners on,
// CheckHyphens, UseSTD3ASCIIRules and VerifyDnsLength off) for a domain that needs Unicode
// tables: one with a non-ASCII character or an "xn--" label. `domain` is well-formed UTF-8; the
// ASCII result is appended to `out`, which is left as it was on failure.
//
// Defined once per program: by pellucora_url_icu (ICU linked in), or by a platform that takes
// the same code from a run-time module on first use, so that a program start maps no ICU.
Result<void> uts46_to_ascii(std::string_view domain, std::string& out);

}  // namespace pellucora::url::detail
