#include "updates/formats/bundle_type.h"

#include <array>

#include "base/ascii.h"
#include "updates/messages.h"

namespace pellucora::updates {

// Read through `volatile` so that the compiler cannot fold the value in: the packaging step
// changes these bytes in the built file.
extern "C" {
[[gnu::used]] volatile char pellucora_bundle_marker[kBundleMarkerLength + 1] =
    "__PELLUCORA_BUNDLE_TYPE_UNK";
}

namespace {

struct BundleEntry {
  BundleType type;
  std::string_view name;
  std::string_view code;
};

constexpr std::array<BundleEntry, 5> kBundles{{
    {BundleType::deb, "deb", "DEB"},
    {BundleType::rpm, "rpm", "RPM"},
    {BundleType::appimage, "appimage", "APP"},
    {BundleType::msi, "msi", "MSI"},
    {BundleType::nsis, "nsis", "NSS"},
}};
constexpr std::string_view kNoneCode = "UNK";

// Offsets of "<prefix><three capitals>\0" in `image`.
template <class Visit>
void for_each_marker(std::string_view image, Visit visit) {
  std::size_t at = 0;
  while ((at = image.find(kBundleMarkerPrefix, at)) != std::string_view::npos) {
    std::size_t code = at + kBundleMarkerPrefix.size();
    if (code + 4 <= image.size() && is_ascii_upper(image[code]) && is_ascii_upper(image[code + 1]) &&
        is_ascii_upper(image[code + 2]) && image[code + 3] == '\0') {
      visit(at);
    }
    at += 1;
  }
}

}  // namespace

std::optional<std::string_view> bundle_type_name(BundleType type) {
  for (const BundleEntry& entry : kBundles) {
    if (entry.type == type) return entry.name;
  }
  return std::nullopt;
}

std::string_view bundle_type_url_name(BundleType type) {
  return bundle_type_name(type).value_or(text::kUnknownBundleType);
}

Result<BundleType> bundle_type_from_name(std::string_view name) {
  if (name == "none") return BundleType::none;
  for (const BundleEntry& entry : kBundles) {
    if (entry.name == name) return entry.type;
  }
  return fail("unknown bundle type `" + std::string(name) +
              "`, expected deb, rpm, appimage, msi, nsis or none");
}

std::string_view bundle_marker_code(BundleType type) {
  for (const BundleEntry& entry : kBundles) {
    if (entry.type == type) return entry.code;
  }
  return kNoneCode;
}

BundleType bundle_type_from_marker(std::string_view marker) {
  if (marker.size() != kBundleMarkerLength) return BundleType::none;
  std::string_view code = marker.substr(kBundleMarkerLength - 3);
  for (const BundleEntry& entry : kBundles) {
    if (entry.code == code) return entry.type;
  }
  return BundleType::none;
}

BundleType current_bundle_type() {
  std::array<char, kBundleMarkerLength + 1> copy{};
  std::size_t length = 0;
  while (length < copy.size() && pellucora_bundle_marker[length] != '\0') {
    copy[length] = pellucora_bundle_marker[length];
    ++length;
  }
  return bundle_type_from_marker(std::string_view(copy.data(), length));
}

Result<std::size_t> rewrite_bundle_markers(std::string& image, BundleType type) {
  std::string_view code = bundle_marker_code(type);
  std::size_t count = 0;
  for_each_marker(image, [&](std::size_t at) {
    image.replace(at + kBundleMarkerPrefix.size(), code.size(), code);
    ++count;
  });
  if (count == 0) return fail("no bundle-type marker found in the executable");
  return count;
}

std::optional<BundleType> find_bundle_marker(std::string_view image) {
  std::optional<BundleType> found;
  for_each_marker(image, [&](std::size_t at) {
    if (!found) found = bundle_type_from_marker(image.substr(at, kBundleMarkerLength));
  });
  return found;
}

}  // namespace pellucora::updates
