/*
 * Keeps a secret in a string reserved to kCapacity, so push_back never reallocates; clear,
 * destruction and moving away wipe the bytes with sodium_memzero.
 */
#include "secret_text.h"

#include <sodium.h>

namespace pellucora::release {

SecretText::SecretText() { text_.reserve(kCapacity); }

SecretText::~SecretText() { clear(); }

// Copies into its own reserved buffer, then wipes the source.
SecretText::SecretText(SecretText&& other) noexcept : SecretText() {
  for (char c : other.text_) text_.push_back(c);
  other.clear();
}

bool SecretText::push_back(char c) {
  if (text_.size() >= kCapacity) return false;
  text_.push_back(c);
  return true;
}

void SecretText::clear() {
  wipe(text_.data(), text_.size());
  text_.clear();
}

void wipe(void* data, std::size_t size) { sodium_memzero(data, size); }

}  // namespace pellucora::release
