#pragma once

#include <string_view>

namespace pellucora {

// Writes one diagnostic line (the text plus a line feed) to standard error in a
// single write, so that lines from different threads never interleave.
void write_diagnostic(std::string_view line);

}  // namespace pellucora
