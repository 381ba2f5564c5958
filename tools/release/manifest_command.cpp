/*
 * Runs manifest: parses each --url argument, builds the manifest text, replaces the output file
 * and reports its path.
 */
#include <array>
#include <vector>

#include "commands.h"
#include "file_io.h"
#include "manifest_writer.h"
#include "messages.h"

namespace pellucora::release {

Result<void> run_manifest(const ManifestRequest& request, Console& console,
                          std::chrono::sys_seconds now) {
  std::vector<PlatformFile> entries;
  // The first bad argument stops the command before any signature file is read.
  for (const std::string& argument : request.urls) {
    auto entry = parse_url_argument(argument);
    if (!entry) return fail(entry.error().message);
    entries.push_back(std::move(*entry));
  }
  auto json = manifest_json(request.version, request.notes, now, entries);
  if (!json) return fail(json.error().message);
  const std::array<OutputFile, 1> files{OutputFile{request.output, *json, 0644}};
  // Existing::replace, unlike keygen, so a manifest can be written again over the previous one.
  if (auto written = write_files(files, Existing::replace); !written) return written;
  console.out << text::fill(text::kWroteLine, {request.output.string()}) << "\n";
  return {};
}

}  // namespace pellucora::release
