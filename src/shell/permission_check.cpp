#include "shell/permission_check.h"

#include <algorithm>

#include "url/url.h"

namespace pellucora::shell {
namespace {

constexpr std::string_view plugin_prefix = "plugin:";
constexpr std::string_view localhost_suffix = ".localhost";

bool any_matches(const std::vector<std::string>& patterns, std::string_view text) {
  return std::any_of(patterns.begin(), patterns.end(),
                     [text](const std::string& pattern) { return glob_matches(pattern, text); });
}

bool grant_matches(const Grant& grant, const PageCall& call, bool local,
                   std::string_view page_url) {
  bool labels = any_matches(grant.window_patterns, call.window_label) ||
                any_matches(grant.view_patterns, call.view_label);
  if (!labels) return false;
  if (!grant.remote_url_pattern) return local;
  return !local && glob_matches(*grant.remote_url_pattern, page_url);
}

std::vector<Grant> matching(const std::vector<Grant>* grants, const PageCall& call, bool local) {
  std::vector<Grant> found;
  if (!grants) return found;
  for (const Grant& grant : *grants) {
    if (grant_matches(grant, call, local, call.page_url)) found.push_back(grant);
  }
  return found;
}

template <class Map>
const std::vector<Grant>* lookup(const Map& map, std::string_view identifier) {
  auto found = map.find(identifier);
  return found == map.end() ? nullptr : &found->second;
}

}  // namespace

bool glob_matches(std::string_view pattern, std::string_view text) {
  // Iterative matching with backtracking to the last "*".
  std::size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
      ++p;
      ++t;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool is_local_page(std::string_view page_url, const LocalContentOrigin& local) {
  auto url = url::parse(page_url);
  if (!url || url->scheme() != local.scheme) return false;
  std::string_view host = url->hostname();
  if (host == local.host) return true;
  if (!host.ends_with(localhost_suffix)) return false;
  std::string_view name = host.substr(0, host.size() - localhost_suffix.size());
  return std::find(local.handler_schemes.begin(), local.handler_schemes.end(), name) !=
         local.handler_schemes.end();
}

std::string not_allowed_message(std::string_view identifier) {
  return "Command " + std::string(identifier) + " not allowed by ACL";
}

std::string not_found_message(std::string_view identifier) {
  return "Command " + std::string(identifier) + " not found";
}

std::string not_available_message(std::string_view identifier) {
  return "Command " + std::string(identifier) + " is not available in this program";
}

Result<std::vector<Grant>> check_permission(const PermissionSet& permissions,
                                            const LocalContentOrigin& local, const PageCall& call) {
  bool is_local = is_local_page(call.page_url, local);
  if (!matching(lookup(permissions.denials, call.identifier), call, is_local).empty()) {
    return fail(not_allowed_message(call.identifier));
  }
  std::vector<Grant> grants = matching(lookup(permissions.grants, call.identifier), call, is_local);
  if (grants.empty() && call.identifier.starts_with(plugin_prefix) &&
      call.identifier != channel_fetch_command) {
    return fail(not_allowed_message(call.identifier));
  }
  return grants;
}

}  // namespace pellucora::shell
