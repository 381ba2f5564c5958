#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "updates/http_client.h"
#include "updates/rfc3339.h"
#include "updates/updater_settings.h"
#include "url/url.h"

namespace pellucora::updates {

// The newer release chosen for this platform, with what downloading, verifying and installing
// it needs.
struct PendingUpdate {
  std::string current_version;
  std::string version;  // the manifest's version in semantic-version notation
  std::optional<std::string> notes;
  std::optional<DateTime> pub_date;
  nlohmann::json raw_json;
  url::Url download_url;
  std::string signature;
  // Download request settings.
  Headers headers;  // the context's extra headers, without the added Accept
  HttpClientSettings http;
  // From the context.
  std::string pubkey;
  bool require_signed_version = false;
  InstallMode install_mode = InstallMode::passive;
  std::vector<std::string> installer_args;
  std::vector<std::string> launch_args;  // program path first
  std::string product_name;
  std::function<void()> pre_exit_hook;
  bool relaunch = true;
};

}  // namespace pellucora::updates
