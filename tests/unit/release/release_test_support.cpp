/*
 * run_tool drives run_release_tool in process, with string streams standing in for the console.
 * Scratch owns a temporary folder that tests fill and inspect. The key helpers write minisign key
 * files and edit the base64 record that key and signature files carry on their second line.
 * record_of and with_record both locate that line through second_line, so an edit round-trips:
 * decode the record, change bytes, then re-encode it into the same place.
 */
#include "release_test_support.h"

#include <sodium.h>
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "release_tool.h"
#include "updater_rules.h"

namespace pellucora::release::testing_support {
namespace {

// Returns the text between the first and second line feeds. With no second line feed, the rest of
// the file is returned.
std::string second_line(std::string_view file) {
  std::size_t start = file.find('\n') + 1;
  return std::string(file.substr(start, file.find('\n', start) - start));
}

}  // namespace

ToolRun run_tool(const std::vector<std::string>& arguments, std::string_view input) {
  std::istringstream in{std::string(input)};
  std::ostringstream out;
  std::ostringstream err;
  // The streams are read back only after the run, so out and err hold everything the tool wrote.
  Console console{in, out, err, false};
  ToolRun run;
  run.status = run_release_tool(arguments, console);
  run.out = out.str();
  run.err = err.str();
  return run;
}

Scratch::Scratch() {
  std::string pattern = (std::filesystem::temp_directory_path() / "pellucora-release-XXXXXX").string();
  // mkdtemp rewrites the six X characters in pattern's own buffer with the created name, which is
  // why path_ is taken from pattern afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

Scratch::~Scratch() {
  std::error_code ignored;
  // The error_code overload keeps the destructor from throwing when removal fails.
  std::filesystem::remove_all(path_, ignored);
}

std::string Scratch::expand(std::string_view pattern) const {
  std::string out(pattern);
  const std::string dir = path_.string();
  // Each pass replaces the first remaining five-character "{dir}", so every occurrence gets
  // expanded.
  for (std::size_t at; (at = out.find("{dir}")) != std::string::npos;) out.replace(at, 5, dir);
  return out;
}

void Scratch::write(std::string_view name, std::string_view content) const {
  std::ofstream file(path_ / name, std::ios::binary);
  file.write(content.data(), static_cast<std::streamsize>(content.size()));
}

std::string Scratch::read(std::string_view name) const {
  std::ifstream file(path_ / name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::vector<std::string> Scratch::entries() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_)) {
    names.push_back(entry.path().filename().string());
  }
  // directory_iterator order is unspecified, so sorting is what makes before/after comparisons
  // stable.
  std::sort(names.begin(), names.end());
  return names;
}

KdfLimits cheap_kdf_limits() {
  // These are libsodium's interactive costs for scrypt.
  return {crypto_pwhash_scryptsalsa208sha256_OPSLIMIT_INTERACTIVE,
          crypto_pwhash_scryptsalsa208sha256_MEMLIMIT_INTERACTIVE};
}

KeyPair write_key_pair(const Scratch& folder, std::string_view name,
                       const std::optional<std::string>& password, const KdfLimits& limits) {
  auto pair = generate_key_pair();
  if (!pair) throw std::runtime_error(pair.error().message);
  SecretText secret;
  if (password) {
    for (char c : *password) secret.push_back(c);
  }
  // A null password pointer gives an unencrypted secret key file.
  auto secret_file = secret_key_file(*pair, password ? &secret : nullptr, limits);
  if (!secret_file) throw std::runtime_error(secret_file.error().message);
  folder.write(std::string(name) + ".pub", public_key_file(*pair));
  folder.write(std::string(name) + ".sec", *secret_file);
  return *pair;
}

std::string record_of(std::string_view file) {
  auto record = decode_base64(second_line(file), "record");
  if (!record) throw std::runtime_error(record.error().message);
  return *record;
}

std::string with_record(std::string_view file, std::string_view record) {
  std::string line = second_line(file);
  std::string out(file);
  // Finds the old record line by its text and swaps in the new base64, leaving the comment lines
  // untouched.
  out.replace(out.find(line), line.size(), encode_base64(record));
  return out;
}

}  // namespace pellucora::release::testing_support
