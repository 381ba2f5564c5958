// pellucora-bundle-marker: reads or rewrites the bundle-type marker of a built executable.
//   pellucora-bundle-marker <executable>         prints the recorded type
//   pellucora-bundle-marker <executable> <type>  records deb, rpm, appimage, msi, nsis or none
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "updates/formats/bundle_type.h"

namespace {

int usage() {
  std::cerr << "usage: pellucora-bundle-marker <executable> [deb|rpm|appimage|msi|nsis|none]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace pellucora::updates;
  if (argc != 2 && argc != 3) return usage();
  const std::string path = argv[1];

  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::cerr << "cannot read " << path << "\n";
    return 1;
  }
  std::string image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();

  if (argc == 2) {
    auto found = find_bundle_marker(image);
    if (!found) {
      std::cerr << "no bundle-type marker found in " << path << "\n";
      return 1;
    }
    std::cout << bundle_type_name(*found).value_or("none") << "\n";
    return 0;
  }

  auto type = bundle_type_from_name(argv[2]);
  if (!type) {
    std::cerr << type.error().message << "\n";
    return 2;
  }
  auto count = rewrite_bundle_markers(image, *type);
  if (!count) {
    std::cerr << count.error().message << ": " << path << "\n";
    return 1;
  }
  // Same size, written in place, so the file keeps its mode and owner.
  std::FILE* out = std::fopen(path.c_str(), "r+b");
  if (out == nullptr || std::fwrite(image.data(), 1, image.size(), out) != image.size() ||
      std::fclose(out) != 0) {
    std::perror(path.c_str());
    return 1;
  }
  std::cout << "recorded " << bundle_type_name(*type).value_or("none") << " in " << *count
            << (*count == 1 ? " marker\n" : " markers\n");
  return 0;
}
