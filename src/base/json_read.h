#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"

// Readers of JSON objects from outside (settings, page calls, manifests), all with the same
// messages: "missing field `x`", "invalid type for `x`: null, expected a string".
namespace pellucora::json_read {

using Json = nlohmann::json;

std::string type_name(const Json& value);
std::string invalid_type(std::string_view key, const Json& value, std::string_view expected);
std::string missing_field(std::string_view key);
std::string duplicate_field(std::string_view key);

// The member under `key`, or null when it is absent or `object` is no object.
const Json* find(const Json& object, std::string_view key);

// A required string member.
[[nodiscard]] Result<std::string> string(const Json& object, std::string_view key);
// A string member that may be absent or null (both give nothing).
[[nodiscard]] Result<std::optional<std::string>> optional_string(const Json& object,
                                                                 std::string_view key);
// A required integer member that fits `std::int64_t`.
[[nodiscard]] Result<std::int64_t> integer(const Json& object, std::string_view key);
// `value`, which must be an array of strings; `key` names it in messages.
[[nodiscard]] Result<std::vector<std::string>> string_list(const Json& value, std::string_view key);
// A required member that must be an array of strings.
[[nodiscard]] Result<std::vector<std::string>> string_list_member(const Json& object,
                                                                  std::string_view key);

}  // namespace pellucora::json_read
