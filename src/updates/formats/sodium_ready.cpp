#include "updates/formats/sodium_ready.h"

#include <sodium.h>

#include <mutex>

namespace pellucora::updates {

Result<void> sodium_ready() {
  static std::once_flag once;
  static int status = 0;
  std::call_once(once, [] { status = sodium_init(); });
  if (status < 0) return fail("libsodium could not be initialised");
  return {};
}

}  // namespace pellucora::updates
