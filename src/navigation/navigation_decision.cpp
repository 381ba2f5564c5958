/*
 * Decides where a top-level navigation of the main view may go. decide_navigation sorts by scheme:
 * http and https stay only on the exact allowed origin, and tel, sms and mailto go to the opener
 * callback. The program's own scheme is unwrapped by unwrap_and_open and checked again with
 * is_external_target; anything else is logged and blocked. Only the same-origin case returns true.
 */
#include "navigation/navigation_decision.h"

#include <array>

#include "base/diagnostic.h"
#include "base/names.h"
#include "url/form_urlencoded.h"
#include "url/origin_text.h"

namespace pellucora::navigation {
namespace {

constexpr std::array<std::string_view, 5> external_schemes = {"tel", "sms", "http", "https",
                                                              "mailto"};
constexpr std::string_view wrapper_host = "open";
constexpr std::string_view wrapped_parameter = "u";

bool is_one_of(std::string_view scheme, std::initializer_list<std::string_view> schemes) {
  for (std::string_view candidate : schemes) {
    if (scheme == candidate) return true;
  }
  return false;
}

// pellucora://open?u=<percent-encoded URL>, as the link shim builds it.
void unwrap_and_open(const url::Url& target, const ExternalOpener& open_external) {
  // A wrapped request needs host "open" and a "u" value; anything else is dropped without a
  // diagnostic.
  if (!target.has_host() || target.hostname() != wrapper_host) return;
  auto pairs = url::parse_form_urlencoded(target.query().value_or(""));
  auto wrapped = url::first_value(pairs, wrapped_parameter);
  if (!wrapped) return;
  // Any URL with an external scheme passes, so a wrapped http link to another origin still opens
  // outside. A wrapped URL of the program's own scheme is refused, because that scheme is not in
  // the external list.
  if (is_external_target(*wrapped)) {
    open_external(*wrapped);
  } else {
    write_diagnostic(std::string(rejected_wrapped_url_line) + *wrapped);
  }
}

}  // namespace

bool is_external_target(std::string_view text) {
  auto parsed = url::parse(text);
  if (!parsed) return false;
  for (std::string_view scheme : external_schemes) {
    if (parsed->scheme() == scheme) return true;
  }
  return false;
}

bool decide_navigation(const url::Url& target, std::string_view allowed_origin,
                       const ExternalOpener& open_external) {
  std::string_view scheme = target.scheme();
  if (is_one_of(scheme, {"http", "https"})) {
    auto origin = url::origin_text(target);
    if (origin && *origin == allowed_origin) return true;
    // A web link to another origin is opened outside, and the view stays where it is.
    open_external(target.href());
    return false;
  }
  if (is_one_of(scheme, {"tel", "sms", "mailto"})) {
    open_external(target.href());
    return false;
  }
  if (scheme == names::scheme) {
    unwrap_and_open(target, open_external);
    return false;
  }
  write_diagnostic(std::string(blocked_scheme_line) + std::string(scheme));
  return false;
}

}  // namespace pellucora::navigation
