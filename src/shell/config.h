#pragma once

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "shell/permissions.h"
#include "shell/assets.h"

namespace pellucora::shell {

struct Identity {
  std::string product_name;
  std::string version;
  std::string identifier;
};

struct PackageInfo {
  std::string name;
  std::string version;
  std::string authors;
  std::string description;
  std::string package_name;
};

// Where and how the browser engine keeps its data for every view.
struct EngineEnvironment {
  std::filesystem::path data_directory;
};

// Everything the shell is built from. Read-only once the application is built.
struct Config {
  Identity identity;
  PackageInfo package;
  // Service settings map: one JSON value per service key.
  nlohmann::json plugins = nlohmann::json::object();
  PermissionSet permissions;
  AssetStore assets;
  EngineEnvironment engine;
  // The package format this copy was installed from ("deb", "nsis", …);
  // empty when unknown.
  std::string bundle_type;
  // PNG bytes of the default window icon; empty when there is none.
  std::string window_icon_png;
};

}  // namespace pellucora::shell
