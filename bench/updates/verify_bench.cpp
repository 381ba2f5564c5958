// verify_bench <package> <signature file> <public key file> <announced version>
// Loads the package as download_update does (chunks appended to one growing buffer), verifies
// it once with
// verify_package and prints "verify_seconds <wall s> <cpu s>" (the verification alone) on
// success; exits 1 on a failed verification. The processor time is the figure that holds up when
// other work shares the machine.
#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>

#include "updates/pending_update.h"
#include "updates/verify_package.h"

namespace {

double process_cpu_seconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

std::string read_all(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string base64(const std::string& bytes) {
  std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.pop_back();
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: verify_bench <package> <signature file> <public key file> <version>\n";
    return 2;
  }
  int fd = ::open(argv[1], O_RDONLY);
  if (fd < 0) {
    std::perror(argv[1]);
    return 2;
  }
  std::string package;
  char chunk[1 << 16];
  for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) != 0;) {
    if (n < 0) {
      std::perror(argv[1]);
      return 2;
    }
    package.append(chunk, static_cast<std::size_t>(n));
  }
  ::close(fd);

  pellucora::updates::PendingUpdate update;
  update.signature = base64(read_all(argv[2]));
  update.version = argv[4];
  pellucora::updates::UpdaterContext context;
  context.settings.pubkey = base64(read_all(argv[3]));

  const double cpu_start = process_cpu_seconds();
  auto start = std::chrono::steady_clock::now();
  auto verified = pellucora::updates::verify_package(context, update, package);
  std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  const double cpu = process_cpu_seconds() - cpu_start;
  if (!verified) {
    std::cerr << verified.error().message << "\n";
    return 1;
  }
  std::cout << "verify_seconds " << elapsed.count() << " " << cpu << "\n";
  return 0;
}
