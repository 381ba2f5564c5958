/*
 * Builds the shared error messages and reads typed members out of parsed nlohmann JSON values.
 * Each reader returns a Result that holds either the value or one of those messages. Every member
 * reader goes through find, which yields null both for an absent key and for a container that is
 * not an object, so both report as a missing field. Type errors name the key, the actual kind from
 * type_name and the expected kind, for example "invalid type for `port`: a string, expected an
 * integer".
 */
#include "base/json_read.h"

namespace pellucora::json_read {

// Signed integers, unsigned integers and floats all reach the default branch, so every numeric
// kind reads as "a number".
std::string type_name(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::object:
      return "an object";
    case Json::value_t::array:
      return "an array";
    case Json::value_t::string:
      return "a string";
    case Json::value_t::boolean:
      return "a boolean";
    case Json::value_t::binary:
      return "binary data";
    case Json::value_t::discarded:
      return "a discarded value";
    default:
      return "a number";
  }
}

std::string invalid_type(std::string_view key, const Json& value, std::string_view expected) {
  return "invalid type for `" + std::string(key) + "`: " + type_name(value) + ", expected " +
         std::string(expected);
}

std::string missing_field(std::string_view key) { return "missing field `" + std::string(key) + "`"; }

std::string duplicate_field(std::string_view key) {
  return "duplicate field `" + std::string(key) + "`";
}

const Json* find(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

Result<std::string> string(const Json& object, std::string_view key) {
  const Json* value = find(object, key);
  if (value == nullptr) return fail(missing_field(key));
  if (!value->is_string()) return fail(invalid_type(key, *value, "a string"));
  return value->get<std::string>();
}

Result<std::optional<std::string>> optional_string(const Json& object, std::string_view key) {
  const Json* value = find(object, key);
  // An absent key and an explicit null both give no value; any other non-string, such as 5, fails
  // with the "a string or null" wording.
  if (value == nullptr || value->is_null()) return std::optional<std::string>();
  if (!value->is_string()) return fail(invalid_type(key, *value, "a string or null"));
  return std::optional<std::string>(value->get<std::string>());
}

Result<std::int64_t> integer(const Json& object, std::string_view key) {
  const Json* value = find(object, key);
  if (value == nullptr) return fail(missing_field(key));
  // Unsigned values are accepted only up to INT64_MAX. A larger value such as 9223372036854775808
  // fails here and also fails the next test, because nlohmann counts unsigned numbers as integers
  // too; that is why the next test excludes them. Floats such as 1.0 pass neither test and fail.
  if (value->is_number_unsigned() && value->get<std::uint64_t>() <= INT64_MAX) {
    return static_cast<std::int64_t>(value->get<std::uint64_t>());
  }
  if (value->is_number_integer() && !value->is_number_unsigned()) return value->get<std::int64_t>();
  return fail(invalid_type(key, *value, "an integer"));
}

Result<std::vector<std::string>> string_list(const Json& value, std::string_view key) {
  if (!value.is_array()) return fail(invalid_type(key, value, "an array of strings"));
  std::vector<std::string> items;
  for (const Json& item : value) {
    // The first non-string element aborts the whole list. The message names the list's key but
    // reports that element's type, not the array's.
    if (!item.is_string()) return fail(invalid_type(key, item, "a string"));
    items.push_back(item.get<std::string>());
  }
  return items;
}

Result<std::vector<std::string>> string_list_member(const Json& object, std::string_view key) {
  const Json* value = find(object, key);
  if (value == nullptr) return fail(missing_field(key));
  return string_list(*value, key);
}

}  // namespace pellucora::json_read
