#include "updates/install/installer_command.h"

#include "base/text.h"

namespace pellucora::updates {
namespace {

std::string join(const std::vector<std::string>& parts) {
  std::string joined;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) joined += ' ';
    joined += parts[i];
  }
  return joined;
}

std::string_view msi_mode_option(InstallMode mode) {
  switch (mode) {
    case InstallMode::basic_ui:
      return "/qb+";
    case InstallMode::quiet:
      return "/quiet";
    case InstallMode::passive:
      return "/passive";
  }
  return "/passive";
}

std::optional<std::string_view> nsis_mode_argument(InstallMode mode) {
  switch (mode) {
    case InstallMode::basic_ui:
      return std::nullopt;
    case InstallMode::quiet:
      return "/S";
    case InstallMode::passive:
      return "/P";
  }
  return std::nullopt;
}

}  // namespace

std::string escape_msi_launch_arg(std::string_view argument) {
  if (argument.empty()) return "\"\"\"\"";
  if (argument.find_first_of(" \"") == std::string_view::npos) return std::string(argument);
  std::string escaped(argument);
  replace_all(escaped, "\"", "\"\"\"\"");
  std::size_t equals = escaped.find('=');
  if (escaped.front() == '-' && equals != std::string::npos) {
    return escaped.substr(0, equals) + "=\"\"" + escaped.substr(equals + 1) + "\"\"";
  }
  return "\"\"" + escaped + "\"\"";
}

std::string escape_nsis_launch_arg(std::string_view argument) {
  bool enclose = argument.empty() || argument.find_first_of(" \t/") != std::string_view::npos;
  std::string escaped;
  if (enclose) escaped += '"';
  std::size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      escaped.append(backslashes * 2 + 1, '\\');
    } else {
      escaped.append(backslashes, '\\');
    }
    backslashes = 0;
    escaped += c;
  }
  escaped.append(enclose ? backslashes * 2 : backslashes, '\\');
  if (enclose) escaped += '"';
  return escaped;
}

InstallerCommand msi_command(const InstallerCommandInputs& inputs,
                             const std::optional<std::string>& system_root) {
  std::vector<std::string> parameters{"/i", "\"" + inputs.installer_path + "\"",
                                      std::string(msi_mode_option(inputs.install_mode)),
                                      "/promptrestart"};
  parameters.insert(parameters.end(), inputs.installer_args.begin(), inputs.installer_args.end());
  parameters.emplace_back("AUTOLAUNCHAPP=True");
  std::vector<std::string> forwarded;
  for (std::size_t i = 1; i < inputs.launch_args.size(); ++i) {
    forwarded.push_back(escape_msi_launch_arg(inputs.launch_args[i]));
  }
  parameters.push_back("LAUNCHAPPARGS=\"" + join(forwarded) + "\"");
  std::string program =
      system_root ? *system_root + "\\System32\\msiexec.exe" : std::string("msiexec.exe");
  return InstallerCommand{std::move(program), join(parameters)};
}

InstallerCommand nsis_command(const InstallerCommandInputs& inputs) {
  std::vector<std::string> parameters;
  if (auto mode = nsis_mode_argument(inputs.install_mode)) parameters.emplace_back(*mode);
  parameters.emplace_back("/UPDATE");
  if (inputs.install_mode != InstallMode::basic_ui) parameters.emplace_back("/R");
  parameters.emplace_back("/ARGS");
  for (std::size_t i = 1; i < inputs.launch_args.size(); ++i) {
    parameters.push_back(escape_nsis_launch_arg(inputs.launch_args[i]));
  }
  parameters.insert(parameters.end(), inputs.installer_args.begin(), inputs.installer_args.end());
  return InstallerCommand{inputs.installer_path, join(parameters)};
}

}  // namespace pellucora::updates
