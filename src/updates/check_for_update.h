#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "shell/http_client.h"
#include "updates/formats/semver.h"
#include "updates/pending_update.h"
#include "updates/updater_context.h"

namespace pellucora::updates {

// Asks the endpoints in order for the release manifest and returns the newer release for this
// platform, nothing when there is none, or a failure.
[[nodiscard]] Result<std::optional<PendingUpdate>> check_for_update(
    const UpdaterContext& context, const shell::HttpClientFactory& make_client);

// The endpoint URL text with its placeholders replaced, in the fixed order.
std::string substitute_endpoint_placeholders(std::string_view url, std::string_view version,
                                             std::string_view target, std::string_view arch,
                                             std::string_view bundle_type);

// The version in semantic-version notation with control characters and "+" percent-encoded.
std::string version_url_text(const SemVer& version);

}  // namespace pellucora::updates
