// download_update into memory from one URL, as the update task does it.
//
// Usage: download_bench <url>
// Prints "<bytes> <seconds>" (the download alone); the caller measures the process.
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>

#include "platform/linux/curl/curl_http_client.h"
#include "updates/download_update.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: download_bench <url>\n");
    return 2;
  }
  auto url = pellucora::url::parse(argv[1]);
  if (!url) {
    std::fprintf(stderr, "invalid URL: %s\n", url.error().message.c_str());
    return 2;
  }
  pellucora::updates::PendingUpdate update;
  update.download_url = std::move(*url);
  pellucora::updates::UpdaterContext context;
  // The limit the program has on this machine.
  context.largest_package = pellucora::updates::largest_package_size(
      static_cast<std::uint64_t>(::sysconf(_SC_PHYS_PAGES)) *
      static_cast<std::uint64_t>(::sysconf(_SC_PAGE_SIZE)));

  const auto start = std::chrono::steady_clock::now();
  auto package = pellucora::updates::download_update(
      context, update, pellucora::platform::linux_os::make_curl_http_client);
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  if (!package) {
    std::fprintf(stderr, "download failed: %s\n", package.error().message.c_str());
    return 1;
  }
  std::printf("%zu %.6f\n", package->size(), elapsed.count());
  return 0;
}
