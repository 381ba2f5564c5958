// pellucora-url: reads URLs, one a line, from standard input and prints one
// JSON object a line with what the URL parser makes of each.
//
//   pellucora-url [--base URL] [--json-input]
//
// With --json-input each line is a JSON string (the input), or an object
// {"input": ..., "base": ...} whose base overrides --base for that line; a
// base that does not parse makes that line a failure.
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "base/diagnostic.h"
#include "url/origin_text.h"
#include "url/url.h"

namespace {

using nlohmann::json;
using pellucora::url::Url;

constexpr int kUsageStatus = 2;
constexpr std::string_view kUsage = "usage: pellucora-url [--base URL] [--json-input]";

json describe(std::string_view input, const Url* base) {
  json out = json::object();
  out["input"] = input;
  const auto url = pellucora::url::parse(input, base);
  if (!url) {
    out["failure"] = true;
    return out;
  }
  out["href"] = url->href();
  out["origin"] = url->origin();
  out["protocol"] = url->protocol();
  out["username"] = url->username();
  out["password"] = url->password();
  out["host"] = url->host();
  out["hostname"] = url->hostname();
  out["port"] = url->port();
  out["pathname"] = url->pathname();
  out["search"] = url->search();
  out["hash"] = url->hash();
  const auto origin = pellucora::url::origin_text(*url);
  out["origin_text"] = origin ? json(*origin) : json(nullptr);
  return out;
}

json failure(std::string_view input) { return json{{"input", input}, {"failure", true}}; }

// One --json-input line: its input text and the base to use.
json describe_json_line(const std::string& line, const Url* default_base) {
  const json item = json::parse(line);
  if (item.is_string()) return describe(item.get<std::string>(), default_base);
  const std::string input = item.at("input").get<std::string>();
  if (!item.contains("base") || item["base"].is_null()) return describe(input, default_base);
  const auto base = pellucora::url::parse(item["base"].get<std::string>());
  if (!base) return failure(input);
  return describe(input, &*base);
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<Url> base;
  bool json_input = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--base" && i + 1 < argc) {
      auto parsed = pellucora::url::parse(argv[++i]);
      if (!parsed) {
        pellucora::write_diagnostic("pellucora-url: --base is not a valid URL: " +
                                    parsed.error().message);
        return kUsageStatus;
      }
      base = std::move(*parsed);
    } else if (arg == "--json-input") {
      json_input = true;
    } else {
      pellucora::write_diagnostic(kUsage);
      return kUsageStatus;
    }
  }
  const Url* default_base = base ? &*base : nullptr;
  std::string line;
  std::string output;
  while (std::getline(std::cin, line)) {
    json result;
    try {
      result = json_input ? describe_json_line(line, default_base) : describe(line, default_base);
      output = result.dump(-1, ' ', false, json::error_handler_t::replace);
    } catch (const json::exception& error) {
      pellucora::write_diagnostic(std::string("pellucora-url: unreadable input line: ") +
                                  error.what());
      return kUsageStatus;
    }
    output.push_back('\n');
    std::fwrite(output.data(), 1, output.size(), stdout);
  }
  return 0;
}
