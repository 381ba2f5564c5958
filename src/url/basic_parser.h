#pragma once

#include <string_view>

#include "base/result.h"
#include "url/url.h"
#include "url/url_record.h"

namespace pellucora::url::detail {

// https://url.spec.whatwg.org/#concept-basic-url-parser without a URL or state
// override. `input` has already had its leading and trailing C0 controls and
// spaces and every tab and newline removed, and is well-formed UTF-8. `url`
// must be clear.
Result<void> run_basic_parser(std::string_view input, const Url* base, UrlRecord& url);

}  // namespace pellucora::url::detail
