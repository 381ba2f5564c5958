#include "platform/linux/modules.h"

#include <dlfcn.h>

#include <vector>

namespace pellucora::platform::linux_os {

namespace {

// Where the modules of the program at `executable` may be: beside it (build tree), then in
// ../lib/pellucora-core (installed).
std::vector<std::filesystem::path> module_folders(const std::filesystem::path& executable) {
  std::filesystem::path folder = executable.parent_path();
  return {folder, folder.parent_path() / "lib" / "pellucora-core"};
}

}  // namespace

Result<std::filesystem::path> find_web_extensions(const std::filesystem::path& executable) {
  for (const std::filesystem::path& folder : module_folders(executable)) {
    std::filesystem::path candidate = folder / web_extensions_folder;
    if (std::filesystem::exists(candidate / web_extension_module)) return candidate;
  }
  return fail("cannot find " + std::string(web_extension_module));
}

Result<void*> load_module_entry(const std::filesystem::path& executable, std::string_view file,
                                const char* entry) {
  std::string last_error = "module not found";
  for (const std::filesystem::path& folder : module_folders(executable)) {
    std::filesystem::path candidate = folder / file;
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
