#include "updates/updater_settings.h"

#include "base/json_read.h"

namespace pellucora::updates {
namespace {

using nlohmann::json;

// A key that may be spelled two ways; giving both is refused like any repeated key.
Result<const json*> find_aliased(const json& object, const char* const (&names)[2]) {
  const json* first = json_read::find(object, names[0]);
  const json* second = json_read::find(object, names[1]);
  if (first != nullptr && second != nullptr) return fail(json_read::duplicate_field(names[0]));
  return first != nullptr ? first : second;
}

Result<void> read_flag(const json& object, const char* const (&names)[2], bool& flag) {
  auto value = find_aliased(object, names);
  if (!value) return fail(value.error().message);
  if (*value == nullptr) return {};
  if (!(*value)->is_boolean()) return fail(json_read::invalid_type(names[0], **value, "a boolean"));
  flag = (*value)->get<bool>();
  return {};
}

Result<InstallMode> read_install_mode(const json& value) {
  if (!value.is_string())
    return fail(json_read::invalid_type(text::kInstallMode, value, "a string"));
  const std::string& mode = value.get_ref<const std::string&>();
  if (mode == text::kInstallModeBasicUi) return InstallMode::basic_ui;
  if (mode == text::kInstallModeQuiet) return InstallMode::quiet;
  if (mode == text::kInstallModePassive) return InstallMode::passive;
  return fail("unknown variant `" + mode + "` for `" + text::kInstallMode + "`, expected one of `" +
              text::kInstallModeBasicUi + "`, `" + text::kInstallModeQuiet + "`, `" +
              text::kInstallModePassive + "`");
}

Result<void> read_windows(const json& value, UpdaterSettings& settings) {
  if (!value.is_object()) return fail(json_read::invalid_type(text::kWindows, value, "an object"));
  if (const json* mode = json_read::find(value, text::kInstallMode)) {
    auto read = read_install_mode(*mode);
    if (!read) return fail(read.error().message);
    settings.install_mode = *read;
  }
  if (const json* args = json_read::find(value, text::kInstallerArgs)) {
    auto read = json_read::string_list(*args, text::kInstallerArgs);
    if (!read) return fail(read.error().message);
    settings.installer_args = std::move(*read);
  }
  return {};
}

}  // namespace

Result<UpdaterSettings> read_updater_settings(const json& value) {
  if (!value.is_object()) {
    return fail("invalid type: " + json_read::type_name(value) +
                ", expected the updater settings object");
  }
  UpdaterSettings settings;

  auto pubkey = json_read::string(value, text::kPubkey);
  if (!pubkey) return std::unexpected(pubkey.error());
  settings.pubkey = std::move(*pubkey);

  std::vector<std::string> endpoint_texts;
  if (const json* endpoints = json_read::find(value, text::kEndpoints)) {
    auto read = json_read::string_list(*endpoints, text::kEndpoints);
    if (!read) return fail(read.error().message);
    endpoint_texts = std::move(*read);
  }
  if (const json* windows = json_read::find(value, text::kWindows)) {
    if (auto read = read_windows(*windows, settings); !read) return fail(read.error().message);
  }

  struct Flag {
    const char* const (&names)[2];
    bool& target;
  };
  const Flag flags[] = {
      {text::kRequireSignedVersion, settings.require_signed_version},
      {text::kAllowDowngrades, settings.allow_downgrades},
      {text::kDangerousInsecureTransportProtocol, settings.dangerous_insecure_transport_protocol},
      {text::kDangerousAcceptInvalidCerts, settings.dangerous_accept_invalid_certs},
      {text::kDangerousAcceptInvalidHostnames, settings.dangerous_accept_invalid_hostnames},
  };
  for (const Flag& flag : flags) {
    if (auto read = read_flag(value, flag.names, flag.target); !read) {
      return fail(read.error().message);
    }
  }

  for (const std::string& written : endpoint_texts) {
    auto endpoint = url::parse(written);
    if (!endpoint) {
      return fail("invalid endpoint URL `" + written + "`: " + endpoint.error().message);
    }
    if (endpoint->scheme() != "https" && !settings.dangerous_insecure_transport_protocol) {
      return fail(text::kInsecureEndpoint);
    }
    settings.endpoints.push_back(std::move(*endpoint));
  }
  return settings;
}

}  // namespace pellucora::updates
