#include "url/origin_text.h"

namespace pellucora::url {

std::optional<std::string> origin_text(std::string_view url_text) {
  const auto url = parse(url_text);
  if (!url) return std::nullopt;
  return origin_text(*url);
}

std::optional<std::string> origin_text(const Url& url) {
  if (!url.has_host()) return std::nullopt;
  // host() is the serialised host followed by ":" and the port when the port
  // is not the scheme's default (the parser already dropped a default port).
  std::string text;
  text.reserve(url.scheme().size() + 3 + url.host().size());
  text.append(url.scheme()).append("://").append(url.host());
  return text;
}

}  // namespace pellucora::url
