#include "updates/check_for_update.h"

#include <nlohmann/json.hpp>

#include "base/text.h"
#include "updates/formats/platform_keys.h"
#include "updates/formats/release_manifest.h"
#include "updates/http/http_status.h"
#include "updates/http/request_headers.h"
#include "updates/messages.h"
#include "url/percent_encoding.h"

namespace pellucora::updates {
namespace {

Result<nlohmann::json> parse_json(const std::string& body) {
  try {
    return nlohmann::json::parse(body);
  } catch (const nlohmann::json::exception& error) {
    return fail(error.what());
  }
}

bool is_newer(const SemVer& release, const SemVer& current, bool allow_downgrades) {
  if (allow_downgrades) return release != current;
  return compare_with_build(release, current) > 0;
}

std::string quoted_key_list(const std::vector<std::string>& keys) {
  std::string list = "[";
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (i > 0) list += ", ";
    list += "\"" + keys[i] + "\"";
  }
  return list + "]";
}

Result<PlatformEntry> select_entry(const ReleaseManifest& manifest, const UpdaterContext& context) {
  if (!manifest.platforms) return PlatformEntry{*manifest.url, *manifest.signature};
  std::vector<std::string> keys = platform_keys(context.target, context.arch, context.bundle_type);
  for (const std::string& key : keys) {
    if (auto found = manifest.platforms->find(key); found != manifest.platforms->end()) {
      return found->second;
    }
  }
  return fail(fill(text::kFallbackPlatformsNotFound, {quoted_key_list(keys)}));
}

}  // namespace

std::string version_url_text(const SemVer& version) {
  std::string encoded;
  url::percent_encode(encoded, version.to_string(), [](unsigned char byte) {
    return byte < 0x20 || byte == 0x7F || byte == '+';
  });
  return encoded;
}

std::string substitute_endpoint_placeholders(std::string_view url, std::string_view version,
                                             std::string_view target, std::string_view arch,
                                             std::string_view bundle_type) {
  std::string text(url);
  replace_all(text, "%7B%7Bcurrent_version%7D%7D", version);
  replace_all(text, "%7B%7Btarget%7D%7D", target);
  replace_all(text, "%7B%7Barch%7D%7D", arch);
  replace_all(text, "%7B%7Bbundle_type%7D%7D", bundle_type);
  replace_all(text, "{{current_version}}", version);
  replace_all(text, "{{target}}", target);
  replace_all(text, "{{arch}}", arch);
  replace_all(text, "{{bundle_type}}", bundle_type);
  return text;
}

Result<std::optional<PendingUpdate>> check_for_update(const UpdaterContext& context,
                                                      const shell::HttpClientFactory& make_client) {
  const shell::Headers headers = with_default_accept({}, text::kAcceptJson);
  const std::string version = version_url_text(context.current_version);
  const shell::HttpClientSettings settings = http_client_settings(context);

  std::optional<Error> last_failure;
  std::optional<ReleaseManifest> manifest;
  nlohmann::json raw_json;
  for (const url::Url& endpoint : context.settings.endpoints) {
    auto url = url::parse(substitute_endpoint_placeholders(
        endpoint.href(), version, context.target, context.arch, bundle_type_url_name(context.bundle_type)));
    if (!url) return fail(url.error().message);

    auto client = make_client(settings);
    if (!client) return fail(client.error().message);

    auto response =
        (*client)->get(url->href(), headers, {kLargestManifest, text::kManifestTooLarge});
    if (!response) {
      last_failure = response.error();
      continue;
    }
    if (!is_success(response->status)) continue;
    if (response->status == 204) return std::optional<PendingUpdate>();
    if (!response->body) return fail(response->body.error().message);

    auto json = parse_json(*response->body);
    if (!json) return fail(json.error().message);
    auto read = read_release_manifest(*json);
    if (!read) {
      last_failure = read.error();
      continue;
    }
    last_failure.reset();
    manifest = std::move(*read);
    raw_json = std::move(*json);
    break;
  }
  if (last_failure) return fail(last_failure->message);
  if (!manifest) return fail(text::kNoValidReleaseJson);

  if (!is_newer(manifest->version, context.current_version, context.settings.allow_downgrades)) {
    return std::optional<PendingUpdate>();
  }
  auto entry = select_entry(*manifest, context);
  if (!entry) return fail(entry.error().message);

  PendingUpdate update{
      .version = manifest->version.to_string(),
      .notes = std::move(manifest->notes),
      .pub_date = manifest->pub_date,
      .raw_json = std::move(raw_json),
      .download_url = std::move(entry->url),
      .signature = std::move(entry->signature),
  };
  return std::optional(std::move(update));
}

}  // namespace pellucora::updates
