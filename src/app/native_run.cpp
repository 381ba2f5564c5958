#include "app/run.h"
#include "shell/platform.h"

namespace pellucora::app {

int run() { return run(shell::make_native_platform()); }

}  // namespace pellucora::app
