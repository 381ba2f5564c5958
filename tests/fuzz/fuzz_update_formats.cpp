// The readers of what the update server and the settings hand us: a release
// manifest (JSON), a minisign public key and a minisign signature (base64 of
// the files). None may crash, whatever the input.
#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "updates/formats/minisign.h"
#include "updates/formats/release_manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pellucora::updates;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  nlohmann::json manifest = nlohmann::json::parse(input, nullptr, false);
  if (!manifest.is_discarded()) (void)read_release_manifest(manifest);
  (void)read_minisign_public_key(input);
  (void)read_minisign_signature(input);
  return 0;
}
