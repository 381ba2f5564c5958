#include "shell/asset_serving.h"

#include <brotli/decode.h>

#include <cstdint>

#include "url/percent_encoding.h"

namespace pellucora::shell {

std::optional<std::string> resolve_asset_path(const AssetStore& assets,
                                              std::string_view request_path) {
  if (request_path.ends_with('/')) request_path.remove_suffix(1);
  std::string path = url::percent_decode(request_path);
  if (path.starts_with('/')) path.erase(0, 1);
  if (path.empty()) path = "index.html";
  for (std::string candidate : {"/" + path, "/" + path + ".html", "/" + path + "/index.html",
                                std::string("/index.html")}) {
    if (assets.contains(candidate)) return candidate;
  }
  return std::nullopt;
}

Result<std::string> serve_asset(const AssetStore& assets, std::string_view request_path) {
  auto key = resolve_asset_path(assets, request_path);
  if (!key) return fail("no asset for " + std::string(request_path));
  return brotli_decompress(assets.find(*key)->second);
}

Result<std::string> brotli_decompress(std::string_view compressed) {
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (!state) return fail("cannot create a brotli decoder");
  std::string out;
  auto* next_in = reinterpret_cast<const std::uint8_t*>(compressed.data());
  std::size_t available_in = compressed.size();
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
  while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
    std::uint8_t buffer[16384];
    std::uint8_t* next_out = buffer;
    std::size_t available_out = sizeof buffer;
    result = BrotliDecoderDecompressStream(state, &available_in, &next_in, &available_out,
                                           &next_out, nullptr);
    out.append(reinterpret_cast<const char*>(buffer), sizeof buffer - available_out);
  }
  BrotliDecoderDestroyInstance(state);
  if (result != BROTLI_DECODER_RESULT_SUCCESS) return fail("the asset is not a valid brotli stream");
  return out;
}

}  // namespace pellucora::shell
