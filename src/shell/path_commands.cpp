#include "shell/path_commands.h"

#include <cstdlib>
#include <system_error>

namespace pellucora::shell {
namespace {

using Json = nlohmann::json;
namespace fs = std::filesystem;

fs::path environment_folder(const char* variable, const fs::path& fallback) {
  const char* value = std::getenv(variable);
  if (value && value[0] == '/') return value;
  return fallback;
}

fs::path home() {
  const char* value = std::getenv("HOME");
  return value && value[0] == '/' ? fs::path(value) : fs::path("/");
}

Result<std::string> path_argument(const CommandCall& call, const char* name = "path") {
  auto found = call.args.find(name);
  if (found == call.args.end() || !found->is_string()) {
    return fail(std::string("`") + name + "` must be a string");
  }
  return found->get<std::string>();
}

Result<std::vector<std::string>> paths_argument(const CommandCall& call) {
  auto found = call.args.find("paths");
  if (found == call.args.end() || !found->is_array()) return fail("`paths` must be an array of strings");
  std::vector<std::string> paths;
  for (const Json& item : *found) {
    if (!item.is_string()) return fail("`paths` must be an array of strings");
    paths.push_back(item.get<std::string>());
  }
  return paths;
}

// A path without its trailing separators (but "/" stays "/").
fs::path trimmed(const std::string& text) {
  std::string path = text;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

using PathQuery = std::function<Result<Json>(const App&, const CommandCall&)>;

void add(const App& app, const char* identifier, PathQuery query) {
  app.commands().add(identifier, [query = std::move(query)](const App& caller, const CommandCall& call,
                                                            CommandReply reply) {
    reply(query(caller, call));
  });
}

}  // namespace

std::optional<fs::path> base_directory(std::string_view name, std::string_view app_id) {
  fs::path data = environment_folder("XDG_DATA_HOME", home() / ".local" / "share");
  fs::path config = environment_folder("XDG_CONFIG_HOME", home() / ".config");
  fs::path cache = environment_folder("XDG_CACHE_HOME", home() / ".cache");
  if (name == "Home") return home();
  if (name == "Temp") return environment_folder("TMPDIR", "/tmp");
  if (name == "Cache") return cache;
  if (name == "Config") return config;
  if (name == "Data" || name == "LocalData") return data;
  if (name == "AppData" || name == "AppLocalData") return data / app_id;
  if (name == "AppConfig") return config / app_id;
  if (name == "AppCache") return cache / app_id;
  return std::nullopt;
}

void register_path_commands(const App& app) {
  add(app, "plugin:path|basename", [](const App&, const CommandCall& call) -> Result<Json> {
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
  add(app, "plugin:path|dirname", [](const App&, const CommandCall& call) -> Result<Json> {
    auto path = path_argument(call);
    if (!path) return std::unexpected(path.error());
    fs::path parent = trimmed(*path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
  });
  add(app, "plugin:path|extname", [](const App&, const CommandCall& call) -> Result<Json> {
    auto path = path_argument(call);
    if (!path) return std::unexpected(path.error());
    std::string extension = trimmed(*path).extension().string();
    if (extension.empty()) return fail("the path has no extension");
    return extension.substr(1);
  });
  add(app, "plugin:path|is_absolute", [](const App&, const CommandCall& call) -> Result<Json> {
    auto path = path_argument(call);
    if (!path) return std::unexpected(path.error());
    return fs::path(*path).is_absolute();
  });
  add(app, "plugin:path|join", [](const App&, const CommandCall& call) -> Result<Json> {
    auto paths = paths_argument(call);
    if (!paths) return std::unexpected(paths.error());
    fs::path joined;
    for (const std::string& part : *paths) joined /= part;
    return joined.lexically_normal().string();
  });
  add(app, "plugin:path|normalize", [](const App&, const CommandCall& call) -> Result<Json> {
    auto path = path_argument(call);
    if (!path) return std::unexpected(path.error());
    if (path->empty()) return std::string(".");
    return fs::path(*path).lexically_normal().string();
  });
  add(app, "plugin:path|resolve", [](const App&, const CommandCall& call) -> Result<Json> {
    auto paths = paths_argument(call);
    if (!paths) return std::unexpected(paths.error());
    std::error_code error;
    fs::path resolved = fs::current_path(error);
    if (error) return fail(error.message());
    for (const std::string& part : *paths) resolved /= part;
    return resolved.lexically_normal().string();
  });
  add(app, "plugin:path|resolve_directory", [](const App& caller, const CommandCall& call) -> Result<Json> {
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
