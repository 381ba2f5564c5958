// Every row of the web-platform-tests URL parsing data (data/urltestdata.json) as its own named
// test case.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "url/url.h"

namespace pellucora::url {
namespace {

const std::filesystem::path kDataFile =
    std::filesystem::path(PELLUCORA_SOURCE_DIR) / "tests/unit/url/data/urltestdata.json";

// The getters the data gives expected values for, in the order it lists them.
const char* const kGetters[] = {"href",     "origin", "protocol", "username", "password", "host",
                                "hostname", "port",   "pathname", "search",   "hash"};

struct Row {
  std::size_t index = 0;
  std::string input;
  std::optional<std::string> base;
  bool failure = false;
  std::map<std::string, std::string> expected;  // getter name -> value
  std::string load_problem;                     // set on the placeholder row only
};

// The single row that stands for the data when it cannot be read.
std::vector<Row> placeholder(std::string problem) {
  Row row;
  row.load_problem = std::move(problem);
  return {row};
}

std::vector<Row> load_rows() {
  std::ifstream file(kDataFile);
  if (!file) return placeholder("not found");
  nlohmann::json data;
  try {
    data = nlohmann::json::parse(file);
  } catch (const nlohmann::json::exception& error) {
    return placeholder(std::string("unreadable: ") + error.what());
  }
  std::vector<Row> rows;
  for (const auto& item : data) {
    if (!item.is_object()) continue;  // comment lines
    Row row;
    row.index = rows.size();
    row.input = item.value("input", "");
    if (item.contains("base") && item["base"].is_string())
      row.base = item["base"].get<std::string>();
    row.failure = item.value("failure", false);
    for (const char* getter : kGetters) {
      if (item.contains(getter) && item[getter].is_string()) {
        row.expected[getter] = item[getter].get<std::string>();
      }
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

std::string row_name(const testing::TestParamInfo<Row>& info) {
  if (!info.param.load_problem.empty()) return "data_file_missing";
  std::string name = "r" + std::to_string(info.param.index);
  bool last_was_underscore = false;
  for (const char c : info.param.input) {
    if (name.size() >= 48) break;
    if (std::isalnum(static_cast<unsigned char>(c)) != 0) {
      name.push_back(c);
      last_was_underscore = false;
    } else if (!last_was_underscore) {
      name.push_back('_');
      last_was_underscore = true;
    }
  }
  return name;
}

std::string getter_value(const Url& url, const std::string& getter) {
  if (getter == "href") return url.href();
  if (getter == "origin") return url.origin();
  if (getter == "protocol") return url.protocol();
  if (getter == "username") return std::string(url.username());
  if (getter == "password") return std::string(url.password());
  if (getter == "host") return std::string(url.host());
  if (getter == "hostname") return std::string(url.hostname());
  if (getter == "port") return std::string(url.port());
  if (getter == "pathname") return std::string(url.pathname());
  if (getter == "search") return std::string(url.search());
  if (getter == "hash") return std::string(url.hash());
  ADD_FAILURE() << "unknown getter " << getter;
  return {};
}

// Empty when the parse matches the row, else what differs.
std::string mismatch(const Row& row) {
  std::optional<Url> base;
  if (row.base) {
    auto parsed_base = parse(*row.base);
    if (!parsed_base) {
      return row.failure ? "" : "base failed to parse: " + parsed_base.error().message;
    }
    base = std::move(*parsed_base);
  }
  const auto url = parse(row.input, base ? &*base : nullptr);
  if (row.failure) return url ? "parsed as " + url->href() + " but must fail" : "";
  if (!url) return "failed: " + url.error().message;
  std::string differences;
  for (const auto& [getter, expected] : row.expected) {
    const std::string actual = getter_value(*url, getter);
    if (actual != expected) {
      differences += getter + ": got \"" + actual + "\", want \"" + expected + "\"\n";
    }
  }
  return differences;
}

class UrlTestData : public testing::TestWithParam<Row> {};

TEST_P(UrlTestData, MatchesExpectation) {
  const Row& row = GetParam();
  if (!row.load_problem.empty()) {
    FAIL() << "web-platform-tests URL data " << row.load_problem << ": " << kDataFile;
  }
  SCOPED_TRACE("input: \"" + row.input + "\"" + (row.base ? " base: \"" + *row.base + "\"" : ""));
  const std::string differences = mismatch(row);
  EXPECT_TRUE(differences.empty()) << differences;
}

INSTANTIATE_TEST_SUITE_P(Wpt, UrlTestData, testing::ValuesIn(load_rows()), row_name);

}  // namespace
}  // namespace pellucora::url
