#include <string>
#include <type_traits>

#include "platform/linux/modules.h"
#include "url/uts46.h"

extern "C" [[gnu::visibility("default")]] bool pellucora_uts46_to_ascii(const char* domain,
                                                                      std::size_t size,
                                                                      std::string* out,
                                                                      std::string* error) {
  using namespace pellucora::platform::linux_os;
  static_assert(std::is_same_v<decltype(&pellucora_uts46_to_ascii), IdnaEntry>);
  auto converted = pellucora::url::detail::uts46_to_ascii(std::string_view(domain, size), *out);
  if (!converted) *error = converted.error().message;
  return converted.has_value();
}
