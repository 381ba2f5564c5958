#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "shell/app.h"
#include "url/url.h"

namespace pellucora::deeplink {

inline constexpr std::string_view new_url_event = "deep-link://new-url";
inline constexpr std::string_view rejected_deep_link_line = "rejected deep link: ";

// Acts on an authentication deep link, pellucora://auth?u=<target>: when the
// target lies inside `allowed_origin` under /api/auth/ or /signin, shows and
// focuses the main window and moves its page there. Anything else is refused
// with one diagnostic line. Main thread only.
void handle_deep_link(const shell::App& app, const url::Url& deep_link,
                      std::string_view allowed_origin);

// The listener of "deep-link://new-url": the payload must be a JSON array of
// strings that all parse as absolute URLs, or the whole event is dropped.
void on_deep_link_event(const shell::App& app, std::string_view allowed_origin,
                        std::string_view payload);

// Hands every argument whose scheme is pellucora to `handle_deep_link`, with
// the allowed origin of the application's state.
void scan_launch_args(const shell::App& app, const std::vector<std::string>& arguments);

// The script that sends the page to `target`: the URL as a JavaScript string
// literal that no character of it can end early.
std::string navigation_script(const url::Url& target);

}  // namespace pellucora::deeplink
