#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "updates/formats/rfc3339.h"
#include "url/url.h"

namespace pellucora::updates {

// The newer release chosen for this platform.
struct PendingUpdate {
  std::string version;  // the manifest's version in semantic-version notation
  std::optional<std::string> notes;
  std::optional<DateTime> pub_date;
  nlohmann::json raw_json;
  url::Url download_url;
  std::string signature;
};

}  // namespace pellucora::updates
