#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"
#include "shell/platform.h"
#include "shell/zip_archive.h"

// The GTK/WebKit desktop, the libcurl HTTP stack and the libzip archive reader are modules
// loaded at run time: a later launch, which only hands its command line over, never maps their
// libraries (libzip alone pulls in OpenSSL's libcrypto, whose start-up costs more than the
// whole handoff). Each module
// exports one C entry point; ownership of what it returns passes to the caller.
namespace pellucora::platform::linux_os {

inline constexpr std::string_view desktop_module = "libpellucora-gtk.so";
inline constexpr const char* desktop_entry = "pellucora_open_desktop";
// `web_extensions`: the folder of the extension that the engine's web processes load.
using DesktopEntry = shell::Desktop* (*)(const shell::Config* config,
                                         const std::filesystem::path* web_extensions,
                                         std::string* error);

// Loaded only by WebKit's web processes, from a folder of its own, since the engine loads every
// module of that folder.
inline constexpr std::string_view web_extensions_folder = "web-extensions";
inline constexpr std::string_view web_extension_module = "libpellucora-web-extension.so";

inline constexpr std::string_view http_module = "libpellucora-curl.so";
inline constexpr const char* http_entry = "pellucora_make_http_client";
using HttpEntry = shell::HttpClient* (*)(const shell::HttpClientSettings* settings,
                                         std::string* error);

inline constexpr std::string_view zip_module = "libpellucora-zip.so";
inline constexpr const char* zip_entry = "pellucora_open_zip";
using ZipEntry = shell::ZipArchive* (*)(const char* bytes, std::size_t size, std::string* error);

// What a module's entry point returns: the object, whose ownership passes to the caller, or
// null with `error` set.
template <class T>
T* hand_over(Result<std::unique_ptr<T>> made, std::string* error) {
  if (!made) {
    *error = made.error().message;
    return nullptr;
  }
  return made->release();
}

// Loads the module `file` of this program (beside `executable`, else in
// ../lib/pellucora-core from its folder) and returns its `entry`. Modules stay loaded.
[[nodiscard]] Result<void*> load_module_entry(const std::filesystem::path& executable,
                                              std::string_view file, const char* entry);

// The folder of this program's web-process extension, found where the modules are.
[[nodiscard]] Result<std::filesystem::path> find_web_extensions(
    const std::filesystem::path& executable);

}  // namespace pellucora::platform::linux_os
