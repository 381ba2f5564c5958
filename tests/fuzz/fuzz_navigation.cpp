// Whatever the target, a navigation proceeds only when it is http(s) and its
// origin text equals the allowed origin; nothing crashes.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "navigation/navigation_decision.h"
#include "url/origin_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  auto target = pellucora::url::parse(input);
  if (!target) return 0;
  constexpr std::string_view allowed = "https://app.example.com";
  int opened = 0;
  bool proceeds = pellucora::navigation::decide_navigation(
      *target, allowed, [&opened](const std::string&) { ++opened; });
  if (proceeds) {
    bool web = target->scheme() == "http" || target->scheme() == "https";
    auto origin = pellucora::url::origin_text(*target);
    if (!web || !origin || *origin != allowed || opened != 0) std::abort();
  }
  return 0;
}
