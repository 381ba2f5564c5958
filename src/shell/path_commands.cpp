#include "shell/path_commands.h"

#include "base/json_read.h"
#include "shell/system.h"

namespace pellucora::shell {
namespace {

using Json = nlohmann::json;
namespace fs = std::filesystem;

Result<std::string> path_argument(const CommandCall& call, std::string_view name = "path") {
  return json_read::string(call.args, name);
}

Result<std::vector<std::string>> paths_argument(const CommandCall& call) {
  return json_read::string_list_member(call.args, "paths");
}

// A path without its trailing separators (but "/" stays "/").
fs::path trimmed(const std::string& text) {
  std::string path = text;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

std::optional<fs::path> base_directory(std::string_view name, std::string_view app_id) {
  system::UserFolders folders = system::user_folders();
  if (name == "Home") return folders.home;
  if (name == "Temp") return folders.temporary;
  if (name == "Cache") return folders.cache;
  if (name == "Config") return folders.config;
  if (name == "Data" || name == "LocalData") return folders.data;
  if (name == "AppData" || name == "AppLocalData") return folders.data / app_id;
  if (name == "AppConfig") return folders.config / app_id;
  if (name == "AppCache") return folders.cache / app_id;
  return std::nullopt;
}

void register_path_commands(const App& app) {
  app.commands().add_query("plugin:path|basename", [](const App&, const CommandCall& call) -> Result<Json> {
    auto path = path_argument(call);
    if (!path) return std::unexpected(path.error());
    std::string name = trimmed(*path).filename().string();
    auto ext = call.args.find("ext");
    if (ext != call.args.end() && ext->is_string()) {
      std::string suffix = ext->get<std::string>();
      if (!suffix.empty() && name.size() > suffix.size() && name.ends_with(suffix)) {
        name.resize(name.size() - suffix.size());
      }
    }
    return name;
  });
  app.commands().add_query("plugin:path|dirname", [](const App&, const CommandCall& call) -> Result<Json> {
    auto path = path_argument(call);
    if (!path) return std::unexpected(path.error());
    fs::path parent = trimmed(*path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
  });
  app.commands().add_query("plugin:path|extname", [](const App&, const CommandCall& call) -> Result<Json> {
    auto path = path_argument(call);
    if (!path) return std::unexpected(path.error());
    std::string extension = trimmed(*path).extension().string();
    if (extension.empty()) return fail("the path has no extension");
    return extension.substr(1);
  });
  app.commands().add_query("plugin:path|is_absolute", [](const App&, const CommandCall& call) -> Result<Json> {
    auto path = path_argument(call);
    if (!path) return std::unexpected(path.error());
    return fs::path(*path).is_absolute();
  });
  app.commands().add_query("plugin:path|join", [](const App&, const CommandCall& call) -> Result<Json> {
    auto paths = paths_argument(call);
    if (!paths) return std::unexpected(paths.error());
    fs::path joined;
    for (const std::string& part : *paths) joined /= part;
    return joined.lexically_normal().string();
  });
  app.commands().add_query("plugin:path|normalize", [](const App&, const CommandCall& call) -> Result<Json> {
    auto path = path_argument(call);
    if (!path) return std::unexpected(path.error());
    if (path->empty()) return std::string(".");
    return fs::path(*path).lexically_normal().string();
  });
  app.commands().add_query("plugin:path|resolve", [](const App&, const CommandCall& call) -> Result<Json> {
    auto paths = paths_argument(call);
    if (!paths) return std::unexpected(paths.error());
    fs::path resolved = system::working_directory();
    if (resolved.empty()) return fail("the working directory cannot be read");
    for (const std::string& part : *paths) resolved /= part;
    return resolved.lexically_normal().string();
  });
  app.commands().add_query("plugin:path|resolve_directory", [](const App& caller, const CommandCall& call) -> Result<Json> {
    auto directory = path_argument(call, "directory");
    if (!directory) return std::unexpected(directory.error());
    auto base = base_directory(*directory, caller.config().identity.identifier);
    if (!base) return fail("unknown base directory `" + *directory + "`");
    auto path = call.args.find("path");
    if (path != call.args.end() && path->is_string()) *base /= path->get<std::string>();
    return base->lexically_normal().string();
  });
}

}  // namespace pellucora::shell
