#include "updates/formats/platform_keys.h"

namespace pellucora::updates {

std::vector<std::string> platform_keys(std::string_view target, std::string_view arch,
                                       BundleType bundle) {
  std::string base = std::string(target) + "-" + std::string(arch);
  std::vector<std::string> keys;
  if (auto installer = bundle_type_name(bundle)) keys.push_back(base + "-" + std::string(*installer));
  keys.push_back(base);
  return keys;
}

}  // namespace pellucora::updates
