#pragma once

#include <string>
#include <string_view>

namespace pellucora::shell {

// The name under which a download is saved, from the name the response or the page suggests:
// valid UTF-8, no path separators, no control characters, no leading dots or spaces, at most
// `max_download_name_bytes` bytes with its extension kept; "download" when nothing is left.
std::string safe_download_name(std::string_view suggested);

// The `n`-th name to try for a file called `name` (a safe name): `name` itself for 0, then
// "name (1).ext", "name (2).ext" ... with the number before the extension (".tar.gz" counts
// as one extension).
std::string numbered_download_name(std::string_view name, int n);

// Leaves room in a file name (255 bytes on Linux) for the number and a temporary suffix.
inline constexpr std::size_t max_download_name_bytes = 200;

}  // namespace pellucora::shell
