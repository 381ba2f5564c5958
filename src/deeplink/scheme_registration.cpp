#include "deeplink/scheme_registration.h"

namespace pellucora::deeplink {

std::vector<RegistryValue> scheme_registration_record(std::string_view scheme,
                                                      std::string_view program_path) {
  std::string key = "Software\\Classes\\" + std::string(scheme);
  std::string program(program_path);
  return {
      {key, "", "URL:" + std::string(scheme) + " protocol"},
      {key, "URL Protocol", ""},
      {key + "\\DefaultIcon", "", program + ",0"},
      // %1 in quotes: the whole URL arrives as one argument, blanks and all.
      {key + "\\shell\\open\\command", "", "\"" + program + "\" \"%1\""},
  };
}

}  // namespace pellucora::deeplink
