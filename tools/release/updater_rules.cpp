/*
 * Wraps the updater's own base64, version, platform-key, date, minisign and manifest code, and its
 * URL parser, so that the tool checks its output against the updater's readers. Most functions
 * forward directly and turn the updater's errors into this tool's failures with the same message.
 * read_manifest rewrites the updater's parsed manifest into the tool's flat Manifest. That gives
 * the platform map or the single top-level entry alike one list of entries.
 * is_looked_up_platform_key asks the updater which keys it would look up on every known target and
 * architecture.
 */
#include "updater_rules.h"

#include <nlohmann/json.hpp>

#include "updates/formats/bundle_type.h"
#include "updates/formats/minisign.h"
#include "updates/formats/platform_keys.h"
#include "updates/formats/release_manifest.h"
#include "updates/formats/rfc3339.h"
#include "updates/formats/semver.h"
#include "updates/formats/sodium_ready.h"
#include "updates/verify_package.h"
#include "url/percent_encoding.h"
#include "url/url.h"

namespace pellucora::release {
namespace {

std::string last_segment_decoded(const url::Url& parsed) {
  std::string_view path = parsed.pathname();
  // With no slash, rfind returns npos and npos + 1 wraps to 0, so the whole path is taken.
  // "/dl/my%20app.zip" gives "my app.zip".
  std::string_view segment = path.substr(path.rfind('/') + 1);
  std::string decoded;
  url::detail::append_percent_decoded(decoded, segment);
  return decoded;
}

ManifestEntry entry_of(std::string platform, const url::Url& parsed, std::string signature) {
  return ManifestEntry{std::move(platform), parsed.href(), last_segment_decoded(parsed),
                       std::move(signature)};
}

}  // namespace

Result<void> sodium_ready() { return updates::sodium_ready(); }

std::string encode_base64(std::string_view bytes) { return updates::encode_base64(bytes); }

Result<std::string> decode_base64(std::string_view text, std::string_view what) {
  return updates::decode_base64(text, what);
}

Result<std::string> release_version(std::string_view text) {
  auto version = updates::parse_release_version(text);
  if (!version) return fail(version.error().message);
  // Parsing and printing again gives the normalized form, so "v1.2.3" comes back as "1.2.3".
  return version->to_string();
}

// For each target and architecture, the base is "target-arch". A key that extends it with "-" and
// a known bundle name is checked with that bundle, and any other key is checked with none. A
// suffix that names no bundle skips that pair. The key counts only when platform_keys lists it
// exactly.
bool is_looked_up_platform_key(std::string_view key) {
  for (std::string_view target : updates::kTargets) {
    for (std::string_view arch : updates::kArches) {
      std::string base = std::string(target) + "-" + std::string(arch);
      updates::BundleType bundle = updates::BundleType::none;
      if (key.size() > base.size() && key.starts_with(base + "-")) {
        auto named = updates::bundle_type_from_name(key.substr(base.size() + 1));
        if (!named) continue;
        bundle = *named;
      }
      for (const std::string& looked_up : updates::platform_keys(target, arch, bundle)) {
        if (looked_up == key) return true;
      }
    }
  }
  return false;
}

std::string format_pub_date(std::chrono::sys_seconds time) {
  return updates::format_rfc3339_utc(time);
}

Result<std::string> verify_signature(std::string_view public_key_file,
                                     std::string_view signature_base64, std::string_view package) {
  // The updater's check takes the key file as base64 text, so the raw file is encoded first.
  return updates::verify_minisign(encode_base64(public_key_file), signature_base64, package);
}

Result<std::string> read_signature_file(std::string_view signature_file) {
  auto signature = updates::read_minisign_signature(encode_base64(signature_file));
  if (!signature) return fail(signature.error().message);
  // Only the trusted comment is kept; the rest of the parsed signature is dropped.
  return std::move(signature->trusted_comment);
}

Result<void> check_signed_version(std::string_view trusted_comment,
                                  std::string_view announced_version) {
  return updates::check_signed_version(trusted_comment, announced_version, false);
}

Result<nlohmann::json> parse_json(std::string_view text) {
  // Parser exceptions become failures that carry the parser's message.
  try {
    return nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& error) {
    return fail(error.what());
  }
}

Result<Manifest> read_manifest(const nlohmann::json& value) {
  auto read = updates::read_release_manifest(value);
  if (!read) return fail(read.error().message);
  // With no "platforms" map, the top-level url and signature form the single entry, named by an
  // empty platform.
  Manifest manifest{read->version.to_string(), {}};
  if (read->platforms) {
    for (const auto& [platform, entry] : *read->platforms) {
      manifest.entries.push_back(entry_of(platform, entry.url, entry.signature));
    }
  } else {
    manifest.entries.push_back(entry_of("", *read->url, *read->signature));
  }
  return manifest;
}

bool is_http_url(std::string_view text) {
  auto parsed = url::parse(text);
  // The scheme is compared without its colon; text that fails to parse is never an http URL.
  return parsed && (parsed->scheme() == "http" || parsed->scheme() == "https");
}

}  // namespace pellucora::release
