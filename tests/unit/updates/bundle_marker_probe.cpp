// Prints the bundle type recorded in this executable, as update URLs name it.
#include <iostream>

#include "updates/formats/bundle_type.h"

int main() {
  std::cout << pellucora::updates::bundle_type_url_name(pellucora::updates::current_bundle_type())
            << "\n";
  return 0;
}
