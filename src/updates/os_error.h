#pragma once

#include <string>
#include <system_error>

namespace pellucora::updates {

// The operating system's text for an error number, as "<text> (os error <n>)".
inline std::string os_error_message(int error) {
  return std::generic_category().message(error) + " (os error " + std::to_string(error) + ")";
}

inline std::string os_error_message(const std::error_code& error) {
  return error.message() + " (os error " + std::to_string(error.value()) + ")";
}

}  // namespace pellucora::updates
