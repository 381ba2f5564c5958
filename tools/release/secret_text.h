#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pellucora::release {

// A password or other secret text, wiped from memory when it goes. Its capacity is reserved up
// front so that appending never leaves a copy behind in a freed buffer.
class SecretText {
 public:
  static constexpr std::size_t kCapacity = 1024;

  SecretText();
  ~SecretText();
  SecretText(const SecretText&) = delete;
  SecretText& operator=(const SecretText&) = delete;
  SecretText(SecretText&& other) noexcept;
  SecretText& operator=(SecretText&&) = delete;

  // Appends one character; false when the capacity is used up.
  bool push_back(char c);
  void clear();
  std::string_view view() const { return text_; }
  bool empty() const { return text_.empty(); }

 private:
  std::string text_;
};

// Overwrites `size` bytes at `data` in a way the compiler keeps.
void wipe(void* data, std::size_t size);

}  // namespace pellucora::release
