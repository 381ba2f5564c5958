/*
 * Turns release details and --url arguments into latest.json text. parse_url_argument splits each
 * argument. manifest_json checks the version, the notes and each entry, reading FILE.minisig
 * through signature_of. It then writes the JSON with keys in insertion order and parses the result
 * back with the updater's reader, so any text it returns is text that reader accepts.
 */
#include "manifest_writer.h"

#include <nlohmann/json.hpp>

#include <set>

#include "base/utf8.h"
#include "file_io.h"
#include "messages.h"
#include "updater_rules.h"

namespace pellucora::release {
namespace {

constexpr std::string_view kSignatureSuffix = ".minisig";

// The base64 of the entry's signature file, checked as the updater will check it without the
// key: a readable minisign signature whose signed version (if any) is the announced one.
Result<std::string> signature_of(const PlatformFile& entry, std::string_view announced_version) {
  std::filesystem::path path = entry.file;
  // Appends rather than replacing the extension, so pkg.tar.gz becomes pkg.tar.gz.minisig.
  path += kSignatureSuffix;
  auto content = read_file(path);
  if (!content) return fail(content.error().message);
  auto comment = read_signature_file(*content);
  if (!comment) {
    return fail(text::fill(text::kBadSignatureFile, {path.string(), comment.error().message}));
  }
  if (auto agreed = check_signed_version(*comment, announced_version); !agreed) {
    return fail(text::fill(text::kSignedForOtherVersion, {path.string(), agreed.error().message}));
  }
  // The whole file is encoded, comment lines included, not just the signature bytes.
  return encode_base64(*content);
}

}  // namespace

Result<PlatformFile> parse_url_argument(std::string_view argument) {
  std::size_t first = argument.find('=');
  std::size_t last = argument.rfind('=');
  if (first == std::string_view::npos || first == last || first == 0 ||
      last + 1 == argument.size()) {
    return fail(text::fill(text::kBadUrlArgument, {argument}));
  }
  return PlatformFile{std::string(argument.substr(0, first)),
                      std::string(argument.substr(first + 1, last - first - 1)),
                      std::string(argument.substr(last + 1))};
}

Result<std::string> manifest_json(std::string_view version, std::string_view notes,
                                  std::chrono::sys_seconds pub_date,
                                  std::span<const PlatformFile> entries) {
  auto announced = release_version(version);
  if (!announced) return fail(announced.error().message);
  if (!is_valid_utf8(notes)) return fail(std::string(text::kNotesNotUtf8));

  // ordered_json keeps insertion order, so the output follows the order of the arguments and of
  // the fields below.
  nlohmann::ordered_json platforms = nlohmann::ordered_json::object();
  for (const PlatformFile& entry : entries) {
    if (!is_looked_up_platform_key(entry.platform)) {
      return fail(text::fill(text::kUnknownPlatformKey, {entry.platform}));
    }
    // Checked before the signature is read, so a repeated key fails without touching any file.
    if (platforms.contains(entry.platform)) {
      return fail(text::fill(text::kDuplicatePlatformKey, {entry.platform}));
    }
    if (!is_http_url(entry.url)) return fail(text::fill(text::kNotHttpUrl, {entry.url}));
    auto signature = signature_of(entry, *announced);
    if (!signature) return fail(signature.error().message);
    platforms[entry.platform] = {{"url", entry.url}, {"signature", *signature}};
  }

  nlohmann::ordered_json manifest;
  manifest["version"] = version;
  manifest["notes"] = notes;
  manifest["pub_date"] = format_pub_date(pub_date);
  manifest["platforms"] = std::move(platforms);
  // Two-space indentation plus a trailing newline.
  std::string written = manifest.dump(2) + "\n";

  // Reading the text back catches anything written here that the updater's reader would reject.
  auto reread = parse_json(written);
  if (!reread) return fail(reread.error().message);
  if (auto read = read_manifest(*reread); !read) return fail(read.error().message);
  return written;
}

}  // namespace pellucora::release
