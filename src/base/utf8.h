#pragma once

#include <string>
#include <string_view>

namespace pellucora {

bool is_valid_utf8(std::string_view text);

// Length of the valid UTF-8 sequence that starts at `at`, or 0 when the bytes there are none.
std::size_t utf8_sequence_length(std::string_view text, std::size_t at);

// `text` with every maximal invalid UTF-8 subsequence replaced by U+FFFD, as
// https://encoding.spec.whatwg.org/#utf-8-decoder does.
std::string to_valid_utf8(std::string_view text);

}  // namespace pellucora
