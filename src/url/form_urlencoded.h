#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pellucora::url {

using NameValuePairs = std::vector<std::pair<std::string, std::string>>;

// https://url.spec.whatwg.org/#urlencoded-parsing: split at "&", skip empty
// pieces, split each at its first "=", "+" to space, percent-decode, and read
// invalid UTF-8 as U+FFFD. Pairs keep their order.
NameValuePairs parse_form_urlencoded(std::string_view input);

// The value of the first pair whose decoded name is exactly `name`.
std::optional<std::string> first_value(const NameValuePairs& pairs, std::string_view name);

}  // namespace pellucora::url
