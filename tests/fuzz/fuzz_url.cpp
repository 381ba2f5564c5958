// libFuzzer target for the URL parser: parsing the href of a parsed URL must
// give the same href back, with and without a base; origin_text and the
// form-urlencoded parser must cope with any bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "url/form_urlencoded.h"
#include "url/origin_text.h"
#include "url/url.h"
#include "base/utf8.h"

namespace {

using pellucora::url::Url;

[[noreturn]] void fail_check(const char* what, std::string_view input, std::string_view detail) {
  std::fprintf(stderr, "%s\ninput: %.*s\ndetail: %.*s\n", what, static_cast<int>(input.size()),
               input.data(), static_cast<int>(detail.size()), detail.data());
  std::abort();
}

// Every getter is a piece of the href or built from pieces of it.
void check_getters(const Url& url, std::string_view input) {
  const std::string& href = url.href();
  std::size_t total =
      url.protocol().size() + url.pathname().size() + url.search().size() + url.hash().size();
  if (url.has_host()) total += 2 + url.host().size();
  if (total > href.size()) fail_check("components longer than href", input, href);
  if (!href.starts_with(url.protocol()))
    fail_check("href does not start with protocol", input, href);
  if (!href.ends_with(url.hash())) fail_check("href does not end with hash", input, href);
  if (url.port().empty() != !url.port_number().has_value()) {
    fail_check("port and port_number disagree", input, href);
  }
  if (!pellucora::is_valid_utf8(href)) fail_check("href is not UTF-8", input, href);
  const std::string origin = url.origin();
  const auto origin_text = pellucora::url::origin_text(url);
  if (origin_text.has_value() != url.has_host())
    fail_check("origin_text without host", input, href);
}

void check_round_trip(const Url& url, std::string_view input) {
  check_getters(url, input);
  const auto again = pellucora::url::parse(url.href());
  if (!again) fail_check("href does not parse again", input, url.href());
  if (again->href() != url.href())
    fail_check("href changes when parsed again", input, again->href());
}

const Url& special_base() {
  static const Url base = *pellucora::url::parse("https://user:pw@example.com:8080/a/b/c?q=1#f");
  return base;
}

const Url& file_base() {
  static const Url base = *pellucora::url::parse("file:///C:/dir/file.txt");
  return base;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // An exact-size copy, so that AddressSanitizer sees any read past the end.
  const std::string owned(reinterpret_cast<const char*>(data), size);
  const std::string_view input = owned;

  if (const auto url = pellucora::url::parse(input)) check_round_trip(*url, input);
  if (const auto url = pellucora::url::parse(input, &special_base())) check_round_trip(*url, input);
  if (const auto url = pellucora::url::parse(input, &file_base())) check_round_trip(*url, input);
  (void)pellucora::url::origin_text(input);

  for (const auto& [name, value] : pellucora::url::parse_form_urlencoded(input)) {
    if (!pellucora::is_valid_utf8(name) ||
        !pellucora::is_valid_utf8(value)) {
      fail_check("form-urlencoded output is not UTF-8", input, name);
    }
  }
  return 0;
}
