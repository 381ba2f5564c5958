#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "base/result.h"
#include "signing.h"

namespace pellucora::release {

struct KeygenRequest {
  std::filesystem::path public_key;
  std::filesystem::path secret_key;
  bool with_password = true;
};

struct SignRequest {
  std::filesystem::path secret_key;
  std::filesystem::path file;
  std::optional<std::string> version;
  SignatureForm form = SignatureForm::prehashed;
};

struct ManifestRequest {
  std::string version;
  std::string notes;
  std::vector<std::string> urls;  // each PLATFORM=URL=FILE
  std::filesystem::path output = "latest.json";
};

struct VerifyRequest {
  std::filesystem::path public_key;
  std::filesystem::path file;
  std::optional<std::string> version;
};

struct VerifyManifestRequest {
  std::filesystem::path public_key;
  std::filesystem::path manifest;
  std::filesystem::path folder;
};

struct HelpRequest {};

using Request = std::variant<KeygenRequest, SignRequest, ManifestRequest, VerifyRequest,
                             VerifyManifestRequest, HelpRequest>;

// The arguments after the program name. A failure is a usage error.
[[nodiscard]] Result<Request> parse_command_line(std::span<const std::string> arguments);

}  // namespace pellucora::release
