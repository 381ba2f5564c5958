#include "shell/event_bus.h"

#include <algorithm>
#include <memory>

namespace pellucora::shell {

EventBus::ListenerId EventBus::listen(std::string event, Listener listener,
                                      std::optional<std::string> target) {
  std::lock_guard lock(mutex_);
  ListenerId id = next_id_++;
  entries_.push_back({id, std::move(event), std::move(target),
                      std::make_shared<Listener>(std::move(listener))});
  return id;
}

void EventBus::unlisten(ListenerId id) {
  std::lock_guard lock(mutex_);
  std::erase_if(entries_, [id](const Entry& entry) { return entry.id == id; });
}

void EventBus::clear() {
  std::vector<Entry> entries;
  {
    std::lock_guard lock(mutex_);
    entries.swap(entries_);
  }
}

void EventBus::emit(std::string_view event, std::string_view payload) {
  deliver(event, std::nullopt, payload);
}

void EventBus::emit_to(std::string_view target, std::string_view event, std::string_view payload) {
  deliver(event, target, payload);
}

void EventBus::deliver(std::string_view event, const std::optional<std::string_view>& target,
                       std::string_view payload) {
  // Call outside the lock so that a listener may listen, unlisten or emit.
  std::vector<std::shared_ptr<Listener>> listeners;
  {
    std::lock_guard lock(mutex_);
    for (const Entry& entry : entries_) {
      bool reached = !target || !entry.target || *entry.target == *target;
      if (entry.event == event && reached) listeners.push_back(entry.listener);
    }
  }
  for (const auto& listener : listeners) (*listener)(payload);
}

}  // namespace pellucora::shell
