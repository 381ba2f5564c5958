#include "updates/formats/release_manifest.h"

#include <nlohmann/json.hpp>

#include "base/json_read.h"
#include "updates/messages.h"

namespace pellucora::updates {
namespace {

using nlohmann::json;

Result<url::Url> read_url(std::string_view key, const std::string& written) {
  auto parsed = url::parse(written);
  if (!parsed)
    return fail("invalid value for `" + std::string(key) + "`: " + parsed.error().message);
  return parsed;
}

Result<SemVer> read_version(const json& object) {
  const json* version = json_read::find(object, text::kVersion);
  const json* name = json_read::find(object, text::kName);
  if (version != nullptr && name != nullptr)
    return fail(json_read::duplicate_field(text::kVersion));
  const json* value = version != nullptr ? version : name;
  if (value == nullptr) return fail(json_read::missing_field(text::kVersion));
  if (!value->is_string()) return fail(json_read::invalid_type(text::kVersion, *value, "a string"));
  return parse_release_version(value->get_ref<const std::string&>());
}

Result<PlatformEntry> read_platform_entry(const std::string& key, const json& value) {
  if (!value.is_object()) return fail(json_read::invalid_type(key, value, "a platform object"));
  auto url = json_read::string(value, text::kUrl);
  if (!url) return std::unexpected(url.error());
  auto signature = json_read::string(value, text::kSignature);
  if (!signature) return std::unexpected(signature.error());
  auto parsed = read_url(text::kUrl, *url);
  if (!parsed) return fail(parsed.error().message);
  return PlatformEntry{std::move(*parsed), std::move(*signature)};
}

Result<std::optional<std::map<std::string, PlatformEntry>>> read_platforms(const json& object) {
  const json* value = json_read::find(object, text::kPlatforms);
  if (value == nullptr || value->is_null()) {
    return std::optional<std::map<std::string, PlatformEntry>>();
  }
  if (!value->is_object()) {
    return fail(json_read::invalid_type(text::kPlatforms, *value, "an object or null"));
  }
  std::map<std::string, PlatformEntry> platforms;
  for (const auto& [key, entry] : value->items()) {
    auto read = read_platform_entry(key, entry);
    if (!read) return fail(read.error().message);
    platforms.emplace(key, std::move(*read));
  }
  return std::optional(std::move(platforms));
}

}  // namespace

Result<ReleaseManifest> read_release_manifest(const json& value) {
  if (!value.is_object()) {
    return fail("invalid type: " + json_read::type_name(value) + ", expected a release manifest");
  }
  ReleaseManifest manifest;

  auto version = read_version(value);
  if (!version) return fail(version.error().message);
  manifest.version = std::move(*version);

  auto notes = json_read::optional_string(value, text::kNotes);
  if (!notes) return fail(notes.error().message);
  manifest.notes = std::move(*notes);

  auto pub_date = json_read::optional_string(value, text::kPubDate);
  if (!pub_date) return fail(pub_date.error().message);
  if (*pub_date) {
    auto parsed = parse_rfc3339(**pub_date);
    if (!parsed) return fail(text::kInvalidPubDatePrefix + parsed.error().message);
    manifest.pub_date = *parsed;
    manifest.pub_date_text = std::move(*pub_date);
  }

  auto platforms = read_platforms(value);
  if (!platforms) return fail(platforms.error().message);
  manifest.platforms = std::move(*platforms);

  auto url = json_read::optional_string(value, text::kUrl);
  if (!url) return fail(url.error().message);
  auto signature = json_read::optional_string(value, text::kSignature);
  if (!signature) return fail(signature.error().message);

  // Top-level "url" and "signature" serve only the single-entry form.
  if (!manifest.platforms) {
    if (!*url) return fail(text::kUrlNotSet);
    if (!*signature) return fail(text::kSignatureNotSet);
    auto parsed = read_url(text::kUrl, **url);
    if (!parsed) return fail(parsed.error().message);
    manifest.url = std::move(*parsed);
    manifest.signature = std::move(*signature);
  }
  return manifest;
}

}  // namespace pellucora::updates
