#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "url/url.h"

namespace pellucora::url {

// Scheme "://" host, then ":" port when the URL carries a non-default port;
// nullopt when the text is no absolute URL or the URL has no host. Compared
// byte for byte by start-up, the navigation hook and the deep-link intake.
std::optional<std::string> origin_text(std::string_view url_text);
std::optional<std::string> origin_text(const Url& url);

}  // namespace pellucora::url
