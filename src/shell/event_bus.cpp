#include "shell/event_bus.h"

#include <algorithm>
#include <memory>

namespace pellucora::shell {

EventBus::ListenerId EventBus::listen(std::string event, Listener listener) {
  std::lock_guard lock(mutex_);
  ListenerId id = next_id_++;
  entries_.push_back({id, std::move(event), std::make_shared<Listener>(std::move(listener))});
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
  // Call outside the lock so that a listener may listen, unlisten or emit.
  std::vector<std::shared_ptr<Listener>> listeners;
  {
    std::lock_guard lock(mutex_);
    for (const Entry& entry : entries_) {
      if (entry.event == event) listeners.push_back(entry.listener);
    }
  }
  for (const auto& listener : listeners) (*listener)(payload);
}

}  // namespace pellucora::shell
