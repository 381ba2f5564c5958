#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace pellucora::url::detail {

// https://url.spec.whatwg.org/#concept-host-parser followed by
// https://url.spec.whatwg.org/#concept-host-serializer: appends the serialised
// host of `input` to `out`. `is_opaque` is true for non-special schemes.
Result<void> parse_host(std::string_view input, bool is_opaque, std::string& out);

}  // namespace pellucora::url::detail
