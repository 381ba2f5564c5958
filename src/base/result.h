#pragma once

#include <expected>
#include <string>
#include <utility>

namespace pellucora {

// One human-readable message; the texts the system shows are kept exactly.
struct Error {
  std::string message;
};

// A fallible operation's outcome. Marked [[nodiscard]] so that an ignored
// failure is a compile-time warning rather than a silent default.
template <class T>
class [[nodiscard]] Result : public std::expected<T, Error> {
 public:
  using std::expected<T, Error>::expected;
  Result(std::expected<T, Error> other) : std::expected<T, Error>(std::move(other)) {}
};

[[nodiscard]] inline std::unexpected<Error> fail(std::string message) {
  return std::unexpected<Error>(Error{std::move(message)});
}

}  // namespace pellucora
