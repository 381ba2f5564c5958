#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace pellucora::shell {

// In-process events by name. Listeners run synchronously on the emitting
// thread, in the order they were added.
class EventBus {
 public:
  using ListenerId = std::uint64_t;
  using Listener = std::function<void(std::string_view payload)>;

  ListenerId listen(std::string event, Listener listener);
  void unlisten(ListenerId id);
  void emit(std::string_view event, std::string_view payload);
  void clear();

 private:
  struct Entry {
    ListenerId id;
    std::string event;
    std::shared_ptr<Listener> listener;
  };
  std::mutex mutex_;
  std::vector<Entry> entries_;
  ListenerId next_id_ = 1;
};

}  // namespace pellucora::shell
