#include "updates/check_for_update.h"

#include <nlohmann/json.hpp>

#include "updates/messages.h"
#include "updates/platform.h"
#include "updates/release_manifest.h"

namespace pellucora::updates {
namespace {

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
}

bool is_success(long status) { return status >= 200 && status <= 299; }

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
  std::vector<std::string> keys =
      platform_keys(context.target, context.arch, context.bundle_type, context.target_override);
  for (const std::string& key : keys) {
    if (auto found = manifest.platforms->find(key); found != manifest.platforms->end()) {
      return found->second;
    }
  }
  if (context.target_override) {
    return fail(text::fill(text::kPlatformNotFound, {*context.target_override}));
  }
  return fail(text::fill(text::kFallbackPlatformsNotFound, {quoted_key_list(keys)}));
}

}  // namespace

std::string version_url_text(const SemVer& version) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (char c : version.to_string()) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || c == '+') {
      encoded += '%';
      encoded += kHex[byte >> 4];
      encoded += kHex[byte & 0x0F];
    } else {
      encoded += c;
    }
  }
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
                                                      const HttpClientFactory& make_client) {
  const Headers headers = with_default_accept(context.headers, text::kAcceptJson);
  const std::string version = version_url_text(context.current_version);
  const std::string target = context.target_override.value_or(context.target);
  const HttpClientSettings settings = http_client_settings(context);

  std::optional<Error> last_failure;
  std::optional<ReleaseManifest> manifest;
  nlohmann::json raw_json;
  for (const url::Url& endpoint : context.endpoints) {
    auto url = url::parse(substitute_endpoint_placeholders(
        endpoint.href(), version, target, context.arch, bundle_type_url_name(context.bundle_type)));
    if (!url) return fail(url.error().message);

    auto client = make_client(settings);
    if (!client) return fail(client.error().message);

    auto response = (*client)->get(url->href(), headers);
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

  if (!is_newer(manifest->version, context.current_version, context.allow_downgrades)) {
    return std::optional<PendingUpdate>();
  }
  auto entry = select_entry(*manifest, context);
  if (!entry) return fail(entry.error().message);

  PendingUpdate update{
      .current_version = context.current_version.to_string(),
      .version = manifest->version.to_string(),
      .notes = std::move(manifest->notes),
      .pub_date = manifest->pub_date,
      .raw_json = std::move(raw_json),
      .download_url = std::move(entry->url),
      .signature = std::move(entry->signature),
      .headers = context.headers,
      .http = settings,
      .pubkey = context.pubkey,
      .require_signed_version = context.require_signed_version,
      .install_mode = context.install_mode,
      .installer_args = context.installer_args,
      .launch_args = context.launch_args,
      .product_name = context.product_name,
      .pre_exit_hook = context.pre_exit_hook,
      .relaunch = context.relaunch,
  };
  return std::optional(std::move(update));
}

}  // namespace pellucora::updates
