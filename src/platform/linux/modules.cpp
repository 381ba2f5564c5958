#include "platform/linux/modules.h"

#include <dlfcn.h>

namespace pellucora::platform::linux_os {

Result<void*> load_module_entry(const std::filesystem::path& executable, std::string_view file,
                                const char* entry) {
  std::filesystem::path folder = executable.parent_path();
  std::string last_error = "module not found";
  for (const std::filesystem::path& candidate :
       {folder / file, folder.parent_path() / "lib" / "pellucora-core" / file}) {
    if (!std::filesystem::exists(candidate)) continue;
    void* module = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
      last_error = ::dlerror();
      continue;
    }
    if (void* address = ::dlsym(module, entry)) return address;
    last_error = candidate.string() + " has no entry " + entry;
  }
  return fail("cannot load " + std::string(file) + ": " + last_error);
}

}  // namespace pellucora::platform::linux_os
