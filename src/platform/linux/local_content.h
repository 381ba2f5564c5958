#pragma once

#include <string_view>

namespace pellucora::platform::linux_os {

// WebKitGTK cannot serve an http origin itself, so built-in content comes from a scheme of
// our own: pellucora-local://localhost/.
inline constexpr std::string_view local_content_scheme = "pellucora-local";
inline constexpr std::string_view local_content_host = "localhost";

}  // namespace pellucora::platform::linux_os
