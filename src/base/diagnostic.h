#pragma once

#include <string>
#include <string_view>

namespace pellucora {

// Writes one diagnostic line (the text plus a line feed) to standard error in a
// single write, so that lines from different threads never interleave. The text
// goes through escape_diagnostic first: one event is always one line.
void write_diagnostic(std::string_view line);

// `text` with every character that could end, split or disguise a line written
// as an escape: "\n", "\r" and "\t"; "\xNN" for the other C0 controls, DEL and
// each byte that is not part of valid UTF-8; "\uNNNN" (lower-case hex) for the
// C1 controls U+0080 to U+009F and for U+2028 and U+2029. Everything else,
// backslashes included, stays as it is.
std::string escape_diagnostic(std::string_view text);

}  // namespace pellucora
