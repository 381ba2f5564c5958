#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "updates/updater_settings.h"

// The Windows installer command lines, built as plain text.
namespace pellucora::updates {

struct InstallerCommand {
  std::string program;
  std::string parameters;  // one command-line text, parameters joined by single spaces
};

// One launch argument inside LAUNCHAPPARGS="…" for Windows Installer packages.
std::string escape_msi_launch_arg(std::string_view argument);
// One launch argument after /ARGS for NSIS installers.
std::string escape_nsis_launch_arg(std::string_view argument);

struct InstallerCommandInputs {
  std::string installer_path;
  InstallMode install_mode = InstallMode::passive;
  std::vector<std::string> installer_args;
  std::vector<std::string> launch_args;  // program path first; it is not forwarded
};

// msiexec /i "<package>" <mode> /promptrestart <installer args> AUTOLAUNCHAPP=True
// LAUNCHAPPARGS="…" (the program is started again after installation, with the same
// arguments); the program is %SYSTEMROOT%\System32\msiexec.exe when SYSTEMROOT is set.
InstallerCommand msi_command(const InstallerCommandInputs& inputs,
                             const std::optional<std::string>& system_root);
// <installer> <mode args> /UPDATE /R /ARGS <launch args> <installer args>
InstallerCommand nsis_command(const InstallerCommandInputs& inputs);

}  // namespace pellucora::updates
