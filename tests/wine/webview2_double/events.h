#pragma once

#include <eventtoken.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "com_object.h"
#include "platform/windows/webview2/interfaces.h"

// Event handlers as the engine keeps them, and the deferrals that hold an event open.
namespace pellucora::platform::windows::webview2::test_double {

// Tokens are unique across every event of every object, increasing from 1.
std::int64_t next_token();

// The handlers added for one event, in the order they were added, each held by a reference as
// the engine holds them. Several handler interfaces are only declared, not defined, in the
// interface header (events the double never raises); every COM interface pointer is also its
// IUnknown, so they are kept as that.
template <class Handler>
class Handlers {
 public:
  HRESULT add(Handler* handler, EventRegistrationToken* token) {
    if (handler == nullptr || token == nullptr) return E_POINTER;
    token->value = next_token();
    added_.emplace_back(token->value, reinterpret_cast<IUnknown*>(handler));
    return S_OK;
  }
  HRESULT remove(EventRegistrationToken token) {
    std::erase_if(added_, [&](const auto& entry) { return entry.first == token.value; });
    return S_OK;
  }
  void clear() { added_.clear(); }

  // Calls every handler with `args`; a handler added or removed meanwhile counts from the next
  // event on.
  template <class Sender, class Args>
  void raise(Sender* sender, Args* args) {
    const auto now = added_;
    for (const auto& [token, handler] : now) {
      reinterpret_cast<Handler*>(handler.Get())->Invoke(sender, args);
    }
  }

 private:
  std::vector<std::pair<std::int64_t, ComPtr<IUnknown>>> added_;
};

// What keeps an event from finishing: its handlers until they return, then every deferral taken
// until it is completed. `finish` then runs from the engine loop, once.
// Made with std::make_shared; the handlers' hold is the first.
class EventCompletion : public std::enable_shared_from_this<EventCompletion> {
 public:
  explicit EventCompletion(std::function<void()> finish) : finish_(std::move(finish)) {}
  // The handlers returned, or a deferral was completed.
  void release();
  // For the event args' GetDeferral: a deferral holding the event until completed.
  HRESULT defer(ICoreWebView2Deferral** deferral);

 private:
  int holds_ = 1;
  std::function<void()> finish_;
};

}  // namespace pellucora::platform::windows::webview2::test_double
