#include "shell/task_pool.h"

#include <thread>

namespace pellucora::shell {

TaskPool::TaskPool(std::size_t thread_count) : thread_count_(thread_count) {}

TaskPool::~TaskPool() {
  {
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
  }
  state_->wake.notify_all();
}

void TaskPool::spawn(std::function<void()> task) {
  {
    std::lock_guard lock(state_->mutex);
    state_->queue.push_back(std::move(task));
    if (state_->started < thread_count_) {
      ++state_->started;
      std::thread([state = state_] { work(state); }).detach();
    }
  }
  state_->wake.notify_one();
}

void TaskPool::work(const std::shared_ptr<State>& state) {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(state->mutex);
      state->wake.wait(lock, [&] { return state->stopping || !state->queue.empty(); });
      if (state->queue.empty()) return;
      task = std::move(state->queue.front());
      state->queue.pop_front();
    }
    task();
  }
}

}  // namespace pellucora::shell
