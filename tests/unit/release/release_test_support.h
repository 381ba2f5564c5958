#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "key_files.h"

namespace pellucora::release::testing_support {

// What one in-process run of the tool wrote.
struct ToolRun {
  int status = -1;
  std::string out;
  std::string err;

  // The first line on standard error, without the line feed.
  std::string error_line() const { return err.substr(0, err.find('\n')); }
};

// Runs the tool with these arguments; `input` is standard input, which is not a terminal.
ToolRun run_tool(const std::vector<std::string>& arguments, std::string_view input = "");

// A folder under the temporary directory, removed with its content at the end of the test.
class Scratch {
 public:
  Scratch();
  ~Scratch();
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string operator/(std::string_view name) const { return (path_ / name).string(); }
  // `pattern` with every "{dir}" replaced by the folder's path.
  std::string expand(std::string_view pattern) const;
  void write(std::string_view name, std::string_view content) const;
  std::string read(std::string_view name) const;
  // The names directly inside, sorted.
  std::vector<std::string> entries() const;

 private:
  std::filesystem::path path_;
};

// scrypt costs that keep a test's key derivation short.
KdfLimits cheap_kdf_limits();

// Writes NAME.pub and NAME.sec; with a password, encrypted under `limits`. Returns the pair.
KeyPair write_key_pair(const Scratch& folder, std::string_view name,
                       const std::optional<std::string>& password,
                       const KdfLimits& limits = cheap_kdf_limits());

// The decoded record on the second line of a key or signature file.
std::string record_of(std::string_view file);
// `file` with its second line replaced by the base64 of `record`.
std::string with_record(std::string_view file, std::string_view record);

}  // namespace pellucora::release::testing_support
