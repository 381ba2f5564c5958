#pragma once

#include <string_view>

namespace pellucora::updates {

enum class PackageKind { none, zip, nsis, msi, deb };

// Recognises a package by its first bytes: ZIP archive, "MZ" executable (an NSIS installer),
// compound file (an MSI package) or Debian package.
PackageKind detect_package_kind(std::string_view package);

// "NSIS installer", "MSI package", … for messages.
std::string_view package_kind_description(PackageKind kind);

}  // namespace pellucora::updates
