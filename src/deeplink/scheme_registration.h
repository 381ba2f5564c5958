#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pellucora::deeplink {

// One REG_SZ value under HKEY_CURRENT_USER; an empty `name` is the key's
// default value.
struct RegistryValue {
  std::string key;
  std::string name;
  std::string data;
};

// The record the Windows installer writes so that the desktop starts
// `program_path` with a `scheme` URL as its single argument.
std::vector<RegistryValue> scheme_registration_record(std::string_view scheme,
                                                      std::string_view program_path);

}  // namespace pellucora::deeplink
