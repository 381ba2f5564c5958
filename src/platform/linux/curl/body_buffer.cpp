#include "platform/linux/curl/body_buffer.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>

namespace pellucora::platform::linux_os {
namespace {

constexpr std::size_t kHugePageSize = std::size_t{2} << 20;
constexpr std::size_t kHugePagesFrom = std::size_t{8} << 20;

// Advice only: where the kernel gives no huge pages the buffer works the same.
void advise_huge_pages(std::string& buffer) {
  const auto begin = reinterpret_cast<std::uintptr_t>(buffer.data());
  const auto end = begin + buffer.capacity();
  const auto first = (begin + kHugePageSize - 1) & ~(kHugePageSize - 1);
  const auto last = end & ~(kHugePageSize - 1);
  if (first < last) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

}  // namespace

void append_to_body(std::string& body, std::string_view bytes, std::size_t expected_size,
                    std::size_t largest_size) {
  const std::size_t needed = body.size() + bytes.size();
  if (needed > body.capacity()) {
    const std::size_t capacity = std::max(
        needed, std::min(std::max(2 * body.capacity(), expected_size), largest_size));
    std::string grown;
    grown.reserve(capacity);
    if (capacity >= kHugePagesFrom) advise_huge_pages(grown);
    // Copied after the advice, so that the copy already lands on huge pages.
    grown.append(body);
    body.swap(grown);
  }
  body.append(bytes);
}

}  // namespace pellucora::platform::linux_os
