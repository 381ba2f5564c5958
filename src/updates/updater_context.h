#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/result.h"
#include "shell/app.h"
#include "shell/http_client.h"
#include "updates/formats/bundle_type.h"
#include "updates/formats/semver.h"
#include "updates/updater_settings.h"

namespace pellucora::updates {

// The values of one update run, read by every step.
struct UpdaterContext {
  UpdaterSettings settings;
  SemVer current_version;
  std::string product_name;
  std::vector<std::string> launch_args;  // program path first
  std::filesystem::path executable_path;
  // The shell's exit clean-up, run just before an installer is started.
  std::function<void()> pre_exit_hook;
  // What this copy is: manifest platform keys are made of these.
  std::string target;
  std::string arch;
  BundleType bundle_type = BundleType::none;
  // The longest package body the download takes in (largest_package_size).
  std::uint64_t largest_package = std::uint64_t{64} << 20;
};

// The longest manifest body a check takes in.
inline constexpr std::uint64_t kLargestManifest = std::uint64_t{1} << 20;

// The longest package body a download takes in on a machine with `physical_memory` bytes (0:
// unknown): an eighth of it, at least 64 MiB and at most 1 GiB. Far above any real package of
// this program, and, held once in memory with the room the buffer takes while it grows, well
// below what would push the machine out of memory.
std::uint64_t largest_package_size(std::uint64_t physical_memory);

// Assembles the context from the updater's settings and the running program.
[[nodiscard]] Result<UpdaterContext> make_updater_context(const UpdaterSettings& settings,
                                                          const shell::App& app);

// How the HTTP stack is configured for this run's requests.
shell::HttpClientSettings http_client_settings(const UpdaterContext& context);

}  // namespace pellucora::updates
