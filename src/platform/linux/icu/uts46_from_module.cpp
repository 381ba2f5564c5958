#include "platform/linux/modules.h"
#include "url/failure_reasons.h"
#include "url/uts46.h"

namespace pellucora::url::detail {

// The program's UTS #46: ICU's, from its module, loaded the first time a domain needs it.
Result<void> uts46_to_ascii(std::string_view domain, std::string& out) {
  using namespace platform::linux_os;
  static ModuleEntry<IdnaEntry> module{idna_module, idna_entry};
  auto entry = module.get();
  if (!entry) return fail(std::string(reason::kIdnaUnavailable));
  std::string error;
  if (!(*entry)(domain.data(), domain.size(), &out, &error)) return fail(std::move(error));
  return {};
}

}  // namespace pellucora::url::detail
