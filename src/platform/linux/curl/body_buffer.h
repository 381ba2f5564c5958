#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pellucora::platform::linux_os {

// Appends `bytes` to a response body held in memory. The body grows geometrically, straight to
// `expected_size` (the announced length, 0 when unknown) when that is larger, but never beyond
// `largest_size` (the caller's limit; `body` plus `bytes` fit in it): growing into the limit
// takes less than twice the limit at its peak. Big buffers ask the kernel for huge pages:
// filling hundreds of MiB one 4 KiB page fault at a time costs more than receiving them.
// Throws std::bad_alloc like std::string.
void append_to_body(std::string& body, std::string_view bytes, std::size_t expected_size,
                    std::size_t largest_size);

}  // namespace pellucora::platform::linux_os
