#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellucora::shell {

// In-process events by name. Listeners run synchronously on the emitting
// thread, in the order they were added. A listener may listen for one target (a window
// label) only: it then hears events emitted to that target and events emitted to all.
class EventBus {
 public:
  using ListenerId = std::uint64_t;
  using Listener = std::function<void(std::string_view payload)>;

  ListenerId listen(std::string event, Listener listener,
                    std::optional<std::string> target = std::nullopt);
  void unlisten(ListenerId id);
  // To every listener of `event`.
  void emit(std::string_view event, std::string_view payload);
  // To the listeners of `event` for `target`, and those that listen for any target.
  void emit_to(std::string_view target, std::string_view event, std::string_view payload);
  void clear();

 private:
  struct Entry {
    ListenerId id;
    std::string event;
    std::optional<std::string> target;
    std::shared_ptr<Listener> listener;
  };
  void deliver(std::string_view event, const std::optional<std::string_view>& target,
               std::string_view payload);
  std::mutex mutex_;
  std::vector<Entry> entries_;
  ListenerId next_id_ = 1;
};

}  // namespace pellucora::shell
