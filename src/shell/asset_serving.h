#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "shell/assets.h"

namespace pellucora::shell {

// The asset-store key a request path resolves to: drop one trailing "/",
// percent-decode, drop one leading "/" ("" becomes "index.html"); then try
// "/<path>", "/<path>.html", "/<path>/index.html" and "/index.html".
std::optional<std::string> resolve_asset_path(const AssetStore& assets, std::string_view request_path);

// The decompressed bytes of the asset a request path resolves to.
Result<std::string> serve_asset(const AssetStore& assets, std::string_view request_path);

// Decodes a brotli (RFC 7932) stream.
Result<std::string> brotli_decompress(std::string_view compressed);

}  // namespace pellucora::shell
