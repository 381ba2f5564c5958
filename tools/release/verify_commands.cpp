#include <string>

#include "commands.h"
#include "file_io.h"
#include "messages.h"
#include "updater_rules.h"

namespace pellucora::release {
namespace {

// A URL's last path segment names a file directly inside the folder, nothing else.
bool is_plain_file_name(std::string_view name) {
  // The two-character view includes a NUL, so names with "/" or NUL are refused; "a/b", "." and
  // ".." all fail, keeping the path inside the folder.
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

// The updater's verification of one package: signature, then the signed-version rule.
Result<std::string> verify_package_bytes(std::string_view public_key, std::string_view signature_base64,
                                   std::string_view package,
                                   const std::optional<std::string>& announced_version) {
  // The signature is checked before the version, the updater's order, so a bad signature is
  // reported first.
  auto comment = verify_signature(public_key, signature_base64, package);
  if (!comment) return fail(comment.error().message);
  if (announced_version) {
    if (auto agreed = check_signed_version(*comment, *announced_version); !agreed) {
      return fail(agreed.error().message);
    }
  }
  return comment;
}

}  // namespace

Result<void> run_verify(const VerifyRequest& request, Console& console) {
  std::optional<std::string> announced;
  // The asked-for version is normalized first, so "v1.2.0" is compared as "1.2.0".
  if (request.version) {
    auto version = release_version(*request.version);
    if (!version) return fail(version.error().message);
    announced = std::move(*version);
  }
  auto public_key = read_file(request.public_key);
  if (!public_key) return fail(public_key.error().message);
  auto content = read_file(request.file);
  if (!content) return fail(content.error().message);
  std::filesystem::path signature_path = request.file;
  signature_path += ".minisig";
  auto signature = read_file(signature_path);
  if (!signature) return fail(signature.error().message);

  // The signature file is base64-encoded here to match the form verify_package_bytes takes from
  // manifests.
  auto comment = verify_package_bytes(*public_key, encode_base64(*signature), *content, announced);
  if (!comment) return fail(comment.error().message);
  console.out << text::fill(text::kVerifiedLine, {request.file.string(), *comment}) << "\n";
  return {};
}

Result<void> run_verify_manifest(const VerifyManifestRequest& request, Console& console) {
  auto public_key = read_file(request.public_key);
  if (!public_key) return fail(public_key.error().message);
  auto text = read_file(request.manifest);
  if (!text) return fail(text.error().message);
  auto json = parse_json(*text);
  if (!json) {
    // Both parse and manifest failures are prefixed with the manifest's path.
    return fail(text::fill(text::kNotJson, {request.manifest.string(), json.error().message}));
  }
  auto manifest = read_manifest(*json);
  if (!manifest) {
    return fail(
        text::fill(text::kNotAManifest, {request.manifest.string(), manifest.error().message}));
  }

  // A failing entry is reported and skipped, so every entry gets a line before the overall result.
  std::size_t failed = 0;
  for (const ManifestEntry& entry : manifest->entries) {
    // The single-entry form has an empty platform, so it is shown under kSingleEntryName.
    std::string_view name = entry.platform.empty() ? text::kSingleEntryName : entry.platform;
    auto report_failure = [&](std::string_view message) {
      ++failed;
      console.out << text::fill(text::kEntryFailedLine, {name, message}) << "\n";
    };
    if (!is_plain_file_name(entry.url_file_name)) {
      report_failure(text::fill(text::kNoFileName, {entry.url}));
      continue;
    }
    std::filesystem::path file = request.folder / entry.url_file_name;
    auto package = read_file(file);
    if (!package) {
      report_failure(package.error().message);
      continue;
    }
    // The manifest's version is always passed, so every entry is held to the signed-version rule.
    auto verified =
        verify_package_bytes(*public_key, entry.signature, *package, manifest->version);
    if (!verified) {
      report_failure(file.string() + ": " + verified.error().message);
      continue;
    }
    console.out << text::fill(text::kEntryVerifiedLine, {name, file.string()}) << "\n";
  }
  if (failed > 0) {
    // With one failure among three entries, the message is filled with "1" and "3".
    return fail(text::fill(text::kEntriesFailed, {std::to_string(failed),
                                                  std::to_string(manifest->entries.size())}));
  }
  return {};
}

}  // namespace pellucora::release
