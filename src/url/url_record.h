#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "url/scheme.h"

namespace pellucora::url::detail {

// The URL record the parser fills (https://url.spec.whatwg.org/#concept-url),
// with the host already serialised and the path kept as its serialisation:
// "/" before each segment, or the opaque path itself. A segment never holds a
// "/", so the segments can be found again by splitting at "/".
struct UrlRecord {
  std::string scheme;
  SchemeType type = SchemeType::not_special;
  std::string username;
  std::string password;
  std::string host;
  bool has_host = false;
  std::optional<std::uint16_t> port;
  std::string path;
  bool has_opaque_path = false;
  std::string query;
  bool has_query = false;
  std::string fragment;
  bool has_fragment = false;

  // Empties every component but keeps the buffers' capacity for the next parse.
  void clear();
};

}  // namespace pellucora::url::detail
