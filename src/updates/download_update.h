#pragma once

#include <string>

#include "base/result.h"
#include "shell/http_client.h"
#include "updates/pending_update.h"
#include "updates/updater_context.h"

namespace pellucora::updates {

// Fetches the whole package into memory, refusing one longer than the context's largest package.
[[nodiscard]] Result<std::string> download_update(const UpdaterContext& context,
                                                  const PendingUpdate& update,
                                                  const shell::HttpClientFactory& make_client);

}  // namespace pellucora::updates
