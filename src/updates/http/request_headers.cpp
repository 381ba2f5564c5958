#include "updates/http/request_headers.h"

#include <algorithm>

#include "base/ascii.h"
#include "updates/messages.h"

namespace pellucora::updates {

bool has_header(const shell::Headers& headers, std::string_view name) {
  return std::any_of(headers.begin(), headers.end(), [name](const auto& header) {
    return equal_ignoring_ascii_case(header.first, name);
  });
}

shell::Headers with_default_accept(shell::Headers headers, std::string_view value) {
  if (!has_header(headers, text::kAccept)) headers.emplace_back(text::kAccept, value);
  return headers;
}

}  // namespace pellucora::updates
