#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "base/result.h"

// Small helpers shared by the settings and manifest readers.
namespace pellucora::updates::json_read {

inline std::string type_name(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null:
      return "null";
    case nlohmann::json::value_t::object:
      return "an object";
    case nlohmann::json::value_t::array:
      return "an array";
    case nlohmann::json::value_t::string:
      return "a string";
    case nlohmann::json::value_t::boolean:
      return "a boolean";
    case nlohmann::json::value_t::binary:
      return "binary data";
    case nlohmann::json::value_t::discarded:
      return "a discarded value";
    default:
      return "a number";
  }
}

inline std::string invalid_type(std::string_view key, const nlohmann::json& value,
                                std::string_view expected) {
  return "invalid type for `" + std::string(key) + "`: " + type_name(value) + ", expected " +
         std::string(expected);
}

inline std::string missing_field(std::string_view key) {
  return "missing field `" + std::string(key) + "`";
}

inline std::string duplicate_field(std::string_view key) {
  return "duplicate field `" + std::string(key) + "`";
}

// The member under `key`, or nullptr; `object` must be an object.
inline const nlohmann::json* find(const nlohmann::json& object, std::string_view key) {
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

}  // namespace pellucora::updates::json_read
