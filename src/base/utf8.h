#pragma once

#include <string>
#include <string_view>

namespace pellucora {

bool is_valid_utf8(std::string_view text);

// `text` with every maximal invalid UTF-8 subsequence replaced by U+FFFD, as
// https://encoding.spec.whatwg.org/#utf-8-decoder does.
std::string to_valid_utf8(std::string_view text);

}  // namespace pellucora
