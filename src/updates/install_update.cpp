#include "updates/install_update.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "updates/installer_command.h"
#include "updates/messages.h"
#include "updates/os_error.h"
#include "updates/temporary_folder.h"
#include "updates/zip_extract.h"

namespace pellucora::updates {
namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// Creates the file; it must not exist yet.
Result<void> write_new_file(const std::filesystem::path& path, std::string_view bytes) {
#ifdef _WIN32
  std::FILE* raw = _wfopen(path.c_str(), L"wbx");
#else
  std::FILE* raw = std::fopen(path.c_str(), "wbx");
#endif
  if (raw == nullptr) return fail(os_error_message(errno));
  std::unique_ptr<std::FILE, FileCloser> file(raw);
  if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
    return fail(os_error_message(errno));
  }
  if (std::fclose(file.release()) != 0) return fail(os_error_message(errno));
  return {};
}

std::string_view installer_extension(PackageKind kind) {
  switch (kind) {
    case PackageKind::nsis:
      return ".exe";
    case PackageKind::msi:
      return ".msi";
    case PackageKind::deb:
      return ".deb";
    default:
      return "";
  }
}

bool can_start(PackageKind kind, const InstallEnvironment& environment) {
  switch (kind) {
    case PackageKind::nsis:
    case PackageKind::msi:
      return environment.windows_installers;
    case PackageKind::deb:
      return environment.debian_packages;
    default:
      return false;
  }
}

std::optional<std::string> environment_system_root(const InstallEnvironment& environment) {
  if (environment.system_root) return environment.system_root;
  if (const char* value = std::getenv("SYSTEMROOT")) return std::string(value);
  return std::nullopt;
}

Result<InstallerLaunch> plan_launch(const PendingUpdate& update, PackageKind kind,
                                    const std::filesystem::path& installer,
                                    const InstallEnvironment& environment) {
  InstallerCommandInputs inputs{
      .installer_path = installer.string(),
      .install_mode = update.install_mode,
      .installer_args = update.installer_args,
      .launch_args = update.launch_args,
      .relaunch = update.relaunch,
  };
  InstallerCommand command;
  switch (kind) {
    case PackageKind::msi:
      command = msi_command(inputs, environment_system_root(environment));
      break;
    case PackageKind::nsis:
      command = nsis_command(inputs);
      break;
    case PackageKind::deb:
      command = InstallerCommand{installer.string(), ""};
      break;
    default:
      return fail(text::kInvalidBinaryFormat);
  }
  return InstallerLaunch{kind, installer, std::move(command.program),
                         std::move(command.parameters)};
}

}  // namespace

Result<std::optional<std::filesystem::path>> find_installer(const std::filesystem::path& folder) {
  std::error_code error;
  std::vector<std::filesystem::path> candidates;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    const std::filesystem::path& path = it->path();
    std::filesystem::path extension = path.extension();
    if (extension != ".exe" && extension != ".msi") continue;
    if (!it->is_regular_file(error) || it->is_symlink(error)) continue;
    candidates.push_back(path);
  }
  if (error) return fail(os_error_message(error));
  if (candidates.empty()) return std::optional<std::filesystem::path>();
  return std::optional(*std::min_element(
      candidates.begin(), candidates.end(),
      [](const auto& a, const auto& b) { return a.filename().native() < b.filename().native(); }));
}

Result<void> install_update(const PendingUpdate& update, std::string_view package,
                            const InstallEnvironment& environment) {
  PackageKind kind = detect_package_kind(package);
  if (kind == PackageKind::none || (kind == PackageKind::deb && !environment.debian_packages)) {
    return fail(text::kInvalidBinaryFormat);
  }
  if (kind != PackageKind::zip && !can_start(kind, environment)) {
    return fail(text::fill(text::kCannotStartHere, {package_kind_description(kind)}));
  }

  std::filesystem::path parent = environment.temporary_directory;
  if (parent.empty()) {
    auto directory = user_temporary_directory();
    if (!directory) return fail(directory.error().message);
    parent = std::move(*directory);
  }
  const std::string stem = update.product_name + "-" + update.version;
  auto folder = TemporaryFolder::create(parent, stem + "-updater-");
  if (!folder) return fail(folder.error().message);

  std::filesystem::path installer;
  if (kind == PackageKind::zip) {
    if (auto extracted = extract_zip(package, folder->path()); !extracted) {
      return fail(extracted.error().message);
    }
    auto found = find_installer(folder->path());
    if (!found) return fail(found.error().message);
    if (!*found) return fail(text::kBinaryNotFound);
    installer = std::move(**found);
    kind = installer.extension() == ".msi" ? PackageKind::msi : PackageKind::nsis;
    if (!can_start(kind, environment)) {
      return fail(text::fill(text::kCannotStartHere, {package_kind_description(kind)}));
    }
  } else {
    installer = folder->path() / (stem + "-installer" + std::string(installer_extension(kind)));
    if (auto written = write_new_file(installer, package); !written) {
      return fail(written.error().message);
    }
  }

  if (update.pre_exit_hook) update.pre_exit_hook();

  auto launch = plan_launch(update, kind, installer, environment);
  if (!launch) return fail(launch.error().message);
  if (!environment.launch) return fail("no installer launcher is set");
  if (auto started = environment.launch(*launch); !started) return fail(started.error().message);

  folder->keep();
  if (environment.exit_process) environment.exit_process(0);
  return {};
}

}  // namespace pellucora::updates
