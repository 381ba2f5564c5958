#include "base/diagnostic.h"

#include <cstdio>
#include <string>

namespace pellucora {

void write_diagnostic(std::string_view line) {
  std::string text;
  text.reserve(line.size() + 1);
  text.append(line);
  text.push_back('\n');
  // One call on the unbuffered, internally locked stream: lines from different threads never
  // interleave.
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace pellucora
