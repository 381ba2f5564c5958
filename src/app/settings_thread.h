#pragma once

#include <functional>
#include <string_view>
#include <variant>

#include "shell/config.h"

namespace pellucora::app {

inline constexpr std::size_t settings_thread_stack_size = 8 * 1024 * 1024;
inline constexpr std::string_view thread_failure_message = "unable to create thread with 8MiB stack";
inline constexpr int settings_failure_status = 101;

struct ThreadNotStarted {};
struct MaterialiseFailed {
  std::string message;
};

// Runs `materialise` on a new thread with an 8 MiB stack and waits for it: the
// settings are large and are never built on the main thread's own stack.
std::variant<shell::Config, ThreadNotStarted, MaterialiseFailed> materialise_on_settings_thread(
    const std::function<shell::Config()>& materialise, std::size_t stack_size = settings_thread_stack_size);

}  // namespace pellucora::app
