#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace pellucora::updates {

// The package format this copy was installed from, recorded at packaging time.
enum class BundleType { none, deb, rpm, appimage, msi, nsis };

// The marker compiled into the executable: this prefix and a three-letter code, 27 characters.
// The packaging step rewrites the code (tools/bundle_marker).
inline constexpr std::string_view kBundleMarkerPrefix = "__PELLUCORA_BUNDLE_TYPE_";
inline constexpr std::size_t kBundleMarkerLength = 27;

// "deb", "rpm", "appimage", "msi", "nsis"; nothing for none.
std::optional<std::string_view> bundle_type_name(BundleType type);
// The name as written in update URLs: "unknown" for none.
std::string_view bundle_type_url_name(BundleType type);
[[nodiscard]] Result<BundleType> bundle_type_from_name(std::string_view name);

// The three letters that stand for `type` in the marker ("DEB" … "NSS"; "UNK" for none).
std::string_view bundle_marker_code(BundleType type);

// The type a marker text stands for: only a 27-character text ending in a known code counts.
BundleType bundle_type_from_marker(std::string_view marker);

// The type recorded in the running executable.
BundleType current_bundle_type();

// Rewrites the code of every marker found in an executable image; returns how many there were.
// Fails when there is none.
[[nodiscard]] Result<std::size_t> rewrite_bundle_markers(std::string& image, BundleType type);
// The type of the first marker found in an executable image, if any.
std::optional<BundleType> find_bundle_marker(std::string_view image);

}  // namespace pellucora::updates
