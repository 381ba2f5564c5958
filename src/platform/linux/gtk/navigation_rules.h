#pragma once

#include <string>
#include <string_view>

namespace pellucora::platform::linux_os {

// The content rule list (WebKit's content blocker format) that stops, before any request, every
// load of a top-level document outside `origin` (an http or https origin text). WebKit judges
// "load-context": "top-frame" by the frame that loads, so frames inside a page are never
// stopped; a stopped load fails, and the view reports it as a failed load of its page.
std::string top_level_navigation_rules(std::string_view origin);

// The regular expression of those rules that matches a URL, as WebKit serialises it, exactly
// when its origin is `origin`.
std::string origin_url_filter(std::string_view origin);

}  // namespace pellucora::platform::linux_os
