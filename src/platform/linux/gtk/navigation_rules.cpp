#include "platform/linux/gtk/navigation_rules.h"

#include <nlohmann/json.hpp>

namespace pellucora::platform::linux_os {
namespace {

constexpr std::string_view scheme_separator = "://";
constexpr std::string_view regex_metacharacters = ".^$*+?()[]{}|\\";

std::string escape_regex(std::string_view text) {
  std::string escaped;
  for (char c : text) {
    if (regex_metacharacters.find(c) != std::string_view::npos) escaped.push_back('\\');
    escaped.push_back(c);
  }
  return escaped;
}

nlohmann::json top_frame_documents(std::string url_filter) {
  return {{"url-filter", std::move(url_filter)},
          {"url-filter-is-case-sensitive", true},
          {"resource-type", {"document"}},
          {"load-context", {"top-frame"}}};
}

}  // namespace

std::string origin_url_filter(std::string_view origin) {
  std::size_t separator = origin.find(scheme_separator);
  if (separator == std::string_view::npos) return "^$";
  std::string_view scheme = origin.substr(0, separator);
  std::string_view authority = origin.substr(separator + scheme_separator.size());
  // The serialised user name and password never hold "/", "?", "#" or a second "@"; an http(s)
  // URL's path always begins with "/" right after the authority.
  return "^" + escape_regex(scheme) + "://([^/?#@]*@)?" + escape_regex(authority) + "/";
}

std::string top_level_navigation_rules(std::string_view origin) {
  nlohmann::json rules = nlohmann::json::array();
  rules.push_back({{"trigger", top_frame_documents(".*")}, {"action", {{"type", "block"}}}});
  rules.push_back({{"trigger", top_frame_documents(origin_url_filter(origin))},
                   {"action", {{"type", "ignore-previous-rules"}}}});
  return rules.dump();
}

}  // namespace pellucora::platform::linux_os
