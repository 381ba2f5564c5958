#include "updates/http_client.h"

#include <algorithm>

#include "updates/messages.h"

namespace pellucora::updates {
namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace

bool has_header(const Headers& headers, std::string_view name) {
  return std::any_of(headers.begin(), headers.end(), [name](const auto& header) {
    return equal_ignoring_case(header.first, name);
  });
}

Headers with_default_accept(Headers headers, std::string_view value) {
  if (!has_header(headers, text::kAccept)) headers.emplace_back(text::kAccept, value);
  return headers;
}

}  // namespace pellucora::updates
