#pragma once

#include <unistd.h>

#include "base/handle.h"

namespace pellucora::platform::linux_os {

inline void close_fd(int fd) { ::close(fd); }

// Owns one file descriptor (a file, a socket).
using UniqueFd = Handle<int, close_fd, -1>;

}  // namespace pellucora::platform::linux_os
