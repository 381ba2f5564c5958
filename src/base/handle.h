#pragma once

#include <utility>

namespace pellucora {

// Owns one handle of a C library or the operating system and releases it with `Release` when
// it goes: Handle<GBytes*, g_bytes_unref>, Handle<int, close_fd, -1>, Handle<zip_t*, zip_discard>.
template <class T, auto Release, T Invalid = T{}>
class Handle {
 public:
  Handle() = default;
  // Takes over a handle the caller owns.
  explicit Handle(T value) : value_(value) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  Handle(Handle&& other) noexcept : value_(other.release()) {}
  Handle& operator=(Handle&& other) noexcept {
    reset(other.release());
    return *this;
  }
  ~Handle() { reset(); }

  T get() const { return value_; }
  explicit operator bool() const { return value_ != Invalid; }

  // Gives up ownership without releasing.
  T release() { return std::exchange(value_, Invalid); }
  void reset(T value = Invalid) {
    T old = std::exchange(value_, value);
    if (old != Invalid) Release(old);
  }

 private:
  T value_ = Invalid;
};

}  // namespace pellucora
