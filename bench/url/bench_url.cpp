// Parses and serialises lists of URLs, each with its base (parsed every time,
// as `new URL(input, base)` does), and reports ns_per_url. By default the
// lists are the web-platform-tests inputs and navigation_targets.txt;
// bench/url/compare.sh passes its own and runs Node's URL on the same ones.
// Times are wall-clock, as Node's side measures them.
//
//   bench_url [--list=NAME=FILE ...] [benchmark flags]
//
// FILE is JSON lines {"input": ..., "base": ...|null} when it ends in
// ".jsonl", else one URL a line.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "url/url.h"

namespace {

struct Entry {
  std::string input;
  std::optional<std::string> base;
};

std::vector<Entry> read_testdata(const std::string& path) {
  std::vector<Entry> entries;
  std::ifstream file(path);
  if (!file) return entries;
  try {
    for (const auto& item : nlohmann::json::parse(file)) {
      if (!item.is_object()) continue;
      Entry entry{item.at("input").get<std::string>(), std::nullopt};
      if (item.contains("base") && item["base"].is_string()) entry.base = item["base"];
      entries.push_back(std::move(entry));
    }
  } catch (const nlohmann::json::exception& error) {
    std::fprintf(stderr, "bench_url: %s: %s\n", path.c_str(), error.what());
    entries.clear();
  }
  return entries;
}

std::vector<Entry> read_json_lines(const std::string& path) {
  std::vector<Entry> entries;
  std::ifstream file(path);
  std::string line;
  try {
    while (std::getline(file, line)) {
      if (line.empty()) continue;
      const auto item = nlohmann::json::parse(line);
      Entry entry{item.at("input").get<std::string>(), std::nullopt};
      if (item.contains("base") && item["base"].is_string()) entry.base = item["base"];
      entries.push_back(std::move(entry));
    }
  } catch (const nlohmann::json::exception& error) {
    std::fprintf(stderr, "bench_url: %s: %s\n", path.c_str(), error.what());
    entries.clear();
  }
  return entries;
}

std::vector<Entry> read_lines(const std::string& path) {
  std::vector<Entry> entries;
  std::ifstream file(path);
  std::string line;
  while (std::getline(file, line)) {
    if (!line.empty()) entries.push_back({line, std::nullopt});
  }
  return entries;
}

// Parse (base first, when there is one) and read the href, as
// `new URL(input, base).href` does.
void parse_all(benchmark::State& state, const std::vector<Entry>& entries) {
  if (entries.empty()) {
    state.SkipWithError("URL list is empty or missing");
    return;
  }
  for (auto _ : state) {
    for (const Entry& entry : entries) {
      if (entry.base) {
        const auto base = pellucora::url::parse(*entry.base);
        if (!base) continue;
        const auto url = pellucora::url::parse(entry.input, &*base);
        if (url) benchmark::DoNotOptimize(url->href().data());
      } else {
        const auto url = pellucora::url::parse(entry.input);
        if (url) benchmark::DoNotOptimize(url->href().data());
      }
    }
  }
  const auto urls = static_cast<double>(entries.size());
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(entries.size()));
  state.counters["ns_per_url"] =
      benchmark::Counter(urls * static_cast<double>(state.iterations()) * 1e-9,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

struct NamedList {
  std::string name;
  std::vector<Entry> entries;
};

std::vector<Entry> read_list(const std::string& path) {
  return path.ends_with(".jsonl") ? read_json_lines(path) : read_lines(path);
}

int main(int argc, char** argv) {
  static std::vector<NamedList> lists;
  std::vector<char*> benchmark_args;
  for (int i = 0; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const std::size_t equals = arg.find('=', 7);
    if (arg.starts_with("--list=") && equals != std::string_view::npos) {
      lists.push_back(
          {std::string(arg.substr(7, equals - 7)), read_list(std::string(arg.substr(equals + 1)))});
    } else {
      benchmark_args.push_back(argv[i]);
    }
  }
  if (lists.empty()) {
    lists.push_back({"UrlTestData",
                     read_testdata(PELLUCORA_URL_TESTDATA)});
    lists.push_back({"NavigationTargets", read_lines(PELLUCORA_URL_NAVIGATION_TARGETS)});
  }
  for (const NamedList& list : lists) {
    benchmark::RegisterBenchmark(("BM_" + list.name).c_str(), [&list](benchmark::State& state) {
      parse_all(state, list.entries);
    })->UseRealTime();
  }

  int benchmark_argc = static_cast<int>(benchmark_args.size());
  benchmark::Initialize(&benchmark_argc, benchmark_args.data());
  if (benchmark::ReportUnrecognizedArguments(benchmark_argc, benchmark_args.data())) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
