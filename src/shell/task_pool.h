#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace pellucora::shell {

// A small fixed pool of worker threads, started on first use. Workers sleep on
// a condition variable while there is nothing to do.
class TaskPool {
 public:
  explicit TaskPool(std::size_t thread_count);
  ~TaskPool();
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;

  void spawn(std::function<void()> task);

 private:
  // Shared with the workers, which are detached: a task may still wait on the
  // network when the program ends, and the process takes it down then.
  struct State {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> queue;
    std::size_t started = 0;
    bool stopping = false;
  };
  static void work(const std::shared_ptr<State>& state);

  std::size_t thread_count_;
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace pellucora::shell
