#include "updates/install/package_kind.h"

namespace pellucora::updates {

PackageKind detect_package_kind(std::string_view package) {
  using namespace std::string_view_literals;
  if (package.starts_with("PK\x03\x04"sv) || package.starts_with("PK\x05\x06"sv) ||
      package.starts_with("PK\x07\x08"sv) || package.starts_with("PK00PK\x03\x04"sv)) {
    return PackageKind::zip;
  }
  if (package.starts_with("MZ"sv)) return PackageKind::nsis;
  if (package.starts_with("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"sv)) return PackageKind::msi;
  if (package.starts_with("!<arch>\ndebian-binary"sv)) return PackageKind::deb;
  return PackageKind::none;
}

std::string_view package_kind_description(PackageKind kind) {
  switch (kind) {
    case PackageKind::zip:
      return "ZIP archive";
    case PackageKind::nsis:
      return "NSIS installer";
    case PackageKind::msi:
      return "MSI package";
    case PackageKind::deb:
      return "Debian package";
    case PackageKind::none:
      break;
  }
  return "unrecognised package";
}

}  // namespace pellucora::updates
