#pragma once

#include "base/result.h"
#include "console.h"
#include "secret_text.h"

namespace pellucora::release {

// A new key's password: asked twice on the terminal, or the first line of standard input.
// Never empty.
[[nodiscard]] Result<SecretText> read_new_password(Console& console);

// An existing key's password: asked once on the terminal, or the first line of standard input.
[[nodiscard]] Result<SecretText> read_password(Console& console);

}  // namespace pellucora::release
