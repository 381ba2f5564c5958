/*
 * Exercises materialise_on_settings_thread, which runs a callable that builds a shell::Config on
 * another thread. It hands back a variant holding that Config, a MaterialiseFailed with a message,
 * or ThreadNotStarted. The three cases cover a normal run, an exception thrown inside the
 * callable, and a requested stack no thread can have.
 */
#include "app/settings_thread.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#endif

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

namespace pellucora::app {
namespace {

// The stack the calling thread was given.
std::size_t stack_size_of_this_thread() {
#ifdef _WIN32
  // On Windows the size is the span between the low and high stack limits the system reports for
  // the current thread.
  ULONG_PTR low = 0;
  ULONG_PTR high = 0;
  GetCurrentThreadStackLimits(&low, &high);
  return high - low;
#else
  // Elsewhere the size comes from the running thread's attributes, which pthread_getattr_np fills
  // and which must be destroyed afterwards.
  std::size_t size = 0;
  pthread_attr_t attributes;
  pthread_getattr_np(pthread_self(), &attributes);
  pthread_attr_getstacksize(&attributes, &size);
  pthread_attr_destroy(&attributes);
  return size;
#endif
}

TEST(SettingsThread, MaterialisesOnAThreadWithAnEightMebibyteStack) {
  std::size_t stack_size = 0;
  bool on_other_thread = false;
  const std::thread::id caller = std::this_thread::get_id();
  // The lambda records its own thread id and stack size while it runs, so the checks below see
  // where it actually ran.
  auto result = materialise_on_settings_thread([&] {
    stack_size = stack_size_of_this_thread();
    on_other_thread = caller != std::this_thread::get_id();
    shell::Config config;
    config.identity.version = "0.4.0";
    return config;
  });
  ASSERT_TRUE(std::holds_alternative<shell::Config>(result));
  EXPECT_EQ(std::get<shell::Config>(result).identity.version, "0.4.0");
  EXPECT_TRUE(on_other_thread);
  // 8u * 1024 * 1024 is 8,388,608 bytes; any larger stack also passes.
  EXPECT_GE(stack_size, 8u * 1024 * 1024);
}

TEST(SettingsThread, AFailureWhileMaterialisingIsReported) {
  auto result = materialise_on_settings_thread(
      []() -> shell::Config { throw std::runtime_error("icon table is broken"); });
  ASSERT_TRUE(std::holds_alternative<MaterialiseFailed>(result));
  EXPECT_NE(std::get<MaterialiseFailed>(result).message.find("icon table is broken"),
            std::string::npos);
}

TEST(SettingsThread, AThreadThatCannotStartIsReported) {
  // No thread can have a stack larger than the address space.
  auto result = materialise_on_settings_thread([] { return shell::Config{}; },
                                               ~std::size_t{0} - 4095);
  // ~std::size_t{0} - 4095 is the largest multiple of 4096 a size_t holds, so the result must be
  // ThreadNotStarted rather than a Config.
  EXPECT_TRUE(std::holds_alternative<ThreadNotStarted>(result));
}

}  // namespace
}  // namespace pellucora::app
