#pragma once

#include <string>

#include "base/result.h"
#include "updates/http_client.h"
#include "updates/pending_update.h"

namespace pellucora::updates {

// Fetches the whole package into memory.
[[nodiscard]] Result<std::string> download_update(const PendingUpdate& update,
                                                  const HttpClientFactory& make_client);

}  // namespace pellucora::updates
