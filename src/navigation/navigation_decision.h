#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "url/url.h"

namespace pellucora::navigation {

inline constexpr std::string_view rejected_wrapped_url_line = "rejected shim-wrapped url: ";
inline constexpr std::string_view blocked_scheme_line = "blocked navigation to unsupported scheme: ";

// True when `text` parses as an absolute URL whose scheme is tel, sms, http,
// https or mailto: the only targets that may leave the program.
bool is_external_target(std::string_view text);

using ExternalOpener = std::function<void(const std::string& url_text)>;

// Decides one top-level navigation of the main view: true lets it proceed
// (same origin as `allowed_origin`, compared byte for byte); otherwise web,
// mail, phone and messaging targets and the page's shim-wrapped requests go to
// `open_external` and the view stays where it is.
bool decide_navigation(const url::Url& target, std::string_view allowed_origin,
                       const ExternalOpener& open_external);

}  // namespace pellucora::navigation
