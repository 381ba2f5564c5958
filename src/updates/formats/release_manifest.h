#pragma once

#include <map>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

#include "base/result.h"
#include "updates/formats/rfc3339.h"
#include "updates/formats/semver.h"
#include "url/url.h"

namespace pellucora::updates {

struct PlatformEntry {
  url::Url url;
  std::string signature;
};

// The release manifest an update endpoint returns.
struct ReleaseManifest {
  SemVer version;  // leading "v" characters removed
  std::optional<std::string> notes;
  std::optional<std::string> pub_date_text;
  std::optional<DateTime> pub_date;
  // Per-platform form; absent or null means the single-entry form, where `url` and
  // `signature` are both set.
  std::optional<std::map<std::string, PlatformEntry>> platforms;
  std::optional<url::Url> url;
  std::optional<std::string> signature;
};

[[nodiscard]] Result<ReleaseManifest> read_release_manifest(const nlohmann::json& value);

}  // namespace pellucora::updates
