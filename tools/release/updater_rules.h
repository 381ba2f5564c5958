#pragma once

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

// The updater's own readers, checks and rules, as this tool uses them: what the tool writes is
// checked by the code that will read it. This is the tool's only door into src/updates.
namespace pellucora::release {

[[nodiscard]] Result<void> sodium_ready();

// Standard padded base64 (RFC 4648), as the updater reads it.
std::string encode_base64(std::string_view bytes);
[[nodiscard]] Result<std::string> decode_base64(std::string_view text, std::string_view what);

// The manifest's version rule: leading "v" characters removed, the rest a semantic version.
// Returns the version written back in semantic-version notation.
[[nodiscard]] Result<std::string> release_version(std::string_view text);

// Whether an updater ever looks `key` up in a manifest's "platforms", on any target and
// architecture it knows, with or without an installer type.
bool is_looked_up_platform_key(std::string_view key);

std::string format_pub_date(std::chrono::sys_seconds time);

// The updater's minisign checks, in its order and with its messages: the public key file's
// text, a signature as a manifest carries it (the base64 of the signature file), the package.
// Returns the trusted comment.
[[nodiscard]] Result<std::string> verify_signature(std::string_view public_key_file,
                                                   std::string_view signature_base64,
                                                   std::string_view package);

// The updater's reading of a signature file alone (no key); returns the trusted comment.
[[nodiscard]] Result<std::string> read_signature_file(std::string_view signature_file);

// The signed-version rule, as on a build that does not require a signed version.
[[nodiscard]] Result<void> check_signed_version(std::string_view trusted_comment,
                                                std::string_view announced_version);

struct ManifestEntry {
  std::string platform;       // empty for the single-entry form
  std::string url;            // as the URL parser writes it
  std::string url_file_name;  // the URL's last path segment, percent-decoded
  std::string signature;      // base64 of the signature file
};

struct Manifest {
  std::string version;  // leading "v" removed
  std::vector<ManifestEntry> entries;
};

// JSON as the updater parses a manifest body; a failure carries the parser's message.
[[nodiscard]] Result<nlohmann::json> parse_json(std::string_view text);

// Reads a parsed manifest with the updater's manifest reader.
[[nodiscard]] Result<Manifest> read_manifest(const nlohmann::json& value);

// Whether `url` is an absolute http or https URL as the updater's URL parser reads it.
bool is_http_url(std::string_view url);

}  // namespace pellucora::release
