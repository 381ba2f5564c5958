#pragma once

namespace pellucora::platform::windows {

// Built-in content is served to the engine on an http origin under localhost.
inline constexpr const char* local_content_scheme = "http";
inline constexpr const char* local_content_host = "pellucora.localhost";
inline constexpr const wchar_t* local_content_prefix = L"http://pellucora.localhost/";

}  // namespace pellucora::platform::windows
