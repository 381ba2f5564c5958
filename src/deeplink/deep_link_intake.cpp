/*
 * Turns authentication deep links into a navigation of the main window. Launch arguments and
 * deep-link events both end in handle_deep_link. It runs accepted and, only when that passes,
 * shows and focuses the window and runs the script from navigation_script. A refused link writes
 * one diagnostic line with the link's href. The allowed origin comes from the caller, or from the
 * AllowedOrigin state for launch arguments, and is compared as text with the target's origin.
 */
#include "deeplink/deep_link_intake.h"

#include <nlohmann/json.hpp>

#include "base/allowed_origin.h"
#include "base/diagnostic.h"
#include "base/names.h"
#include "url/form_urlencoded.h"
#include "url/origin_text.h"

namespace pellucora::deeplink {
namespace {

constexpr std::string_view auth_host = "auth";
constexpr std::string_view target_parameter = "u";
constexpr std::string_view accepted_path_prefixes[] = {"/api/auth/", "/signin"};

// `target` is written only on success. The link needs the program's scheme with host "auth", and
// its first "u" query value must parse as a URL. That URL's origin text must equal allowed_origin
// exactly and its path must start with one of the accepted prefixes.
bool accepted(const url::Url& deep_link, std::string_view allowed_origin, url::Url& target) {
  if (deep_link.scheme() != names::scheme || !deep_link.has_host() ||
      deep_link.hostname() != auth_host) {
    return false;
  }
  // A link with no query parses as empty pairs and then fails for lack of "u".
  auto pairs = url::parse_form_urlencoded(deep_link.query().value_or(""));
  auto value = url::first_value(pairs, target_parameter);
  if (!value) return false;
  auto parsed = url::parse(*value);
  if (!parsed) return false;
  auto origin = url::origin_text(*parsed);
  if (!origin || *origin != allowed_origin) return false;
  for (std::string_view prefix : accepted_path_prefixes) {
    if (parsed->pathname().starts_with(prefix)) {
      target = std::move(*parsed);
      return true;
    }
  }
  return false;
}

}  // namespace

std::string navigation_script(const url::Url& target) {
  // JSON escaping covers quotes, backslashes and control characters; ASCII
  // output also escapes U+2028 and U+2029, and "<" is escaped so that the
  // text stays inert even inside an HTML script element.
  std::string literal = nlohmann::json(target.href()).dump(-1, ' ', true);
  std::string safe;
  safe.reserve(literal.size());
  for (char c : literal) {
    if (c == '<') {
      safe += "\\u003c";
    } else {
      safe.push_back(c);
    }
  }
  return "window.location.href = " + safe;
}

void handle_deep_link(const shell::App& app, const url::Url& deep_link,
                      std::string_view allowed_origin) {
  url::Url target;
  if (!accepted(deep_link, allowed_origin, target)) {
    write_diagnostic(std::string(rejected_deep_link_line) + deep_link.href());
    return;
  }
  // With no main window an accepted link is dropped without a diagnostic; the outcomes of show,
  // focus and the script are ignored.
  auto window = app.get_window(names::main_window);
  if (!window) return;
  (void)window->show();
  (void)window->focus();
  (void)window->evaluate_script(navigation_script(target));
}

void on_deep_link_event(const shell::App& app, std::string_view allowed_origin,
                        std::string_view payload) {
  // Parsing without exceptions marks malformed JSON as discarded instead of throwing.
  nlohmann::json value = nlohmann::json::parse(payload, nullptr, false);
  if (value.is_discarded() || !value.is_array()) return;
  std::vector<url::Url> links;
  // Every element is checked before any link is handled. One non-string or unparsable element
  // drops the whole event, including the links before it.
  for (const nlohmann::json& element : value) {
    if (!element.is_string()) return;
    auto parsed = url::parse(element.get_ref<const std::string&>());
    if (!parsed) return;
    links.push_back(std::move(*parsed));
  }
  for (const url::Url& link : links) handle_deep_link(app, link, allowed_origin);
}

void scan_launch_args(const shell::App& app, const std::vector<std::string>& arguments) {
  const AllowedOrigin* state = app.state<AllowedOrigin>();
  // Without the AllowedOrigin state the allowed origin is empty text.
  std::string allowed_origin = state ? state->text : std::string();
  for (const std::string& argument : arguments) {
    // Every argument is tried, not just one; arguments that do not parse or use another scheme are
    // skipped without a diagnostic.
    auto parsed = url::parse(argument);
    if (parsed && parsed->scheme() == names::scheme) {
      handle_deep_link(app, *parsed, allowed_origin);
    }
  }
}

}  // namespace pellucora::deeplink
