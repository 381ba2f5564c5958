#include "app/settings_thread.h"

#include <pthread.h>

#include <exception>
#include <optional>

namespace pellucora::app {
namespace {

struct Job {
  const std::function<shell::Config()>* materialise;
  std::optional<shell::Config> config;
  std::string failure;
};

void* run_job(void* data) {
  auto* job = static_cast<Job*>(data);
  try {
    job->config = (*job->materialise)();
  } catch (const std::exception& error) {
    job->failure = error.what();
  } catch (...) {
    job->failure = "unknown error";
  }
  return nullptr;
}

}  // namespace

std::variant<shell::Config, ThreadNotStarted, MaterialiseFailed> materialise_on_settings_thread(
    const std::function<shell::Config()>& materialise, std::size_t stack_size) {
  Job job{&materialise, std::nullopt, {}};
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return ThreadNotStarted{};
  pthread_t thread;
  bool started = pthread_attr_setstacksize(&attributes, stack_size) == 0 &&
                 pthread_create(&thread, &attributes, run_job, &job) == 0;
  pthread_attr_destroy(&attributes);
  if (!started) return ThreadNotStarted{};
  pthread_join(thread, nullptr);
  if (!job.config) return MaterialiseFailed{"creating the built-in settings failed: " + job.failure};
  return std::move(*job.config);
}

}  // namespace pellucora::app
