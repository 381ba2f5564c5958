#include "command_line.h"

#include <algorithm>
#include <map>

#include "messages.h"

namespace pellucora::release {
namespace {

struct Option {
  std::string_view name;
  bool takes_value = true;
  bool repeatable = false;
};

struct Parsed {
  std::map<std::string, std::vector<std::string>, std::less<>> values;
  std::vector<std::string> positionals;

  bool has(std::string_view name) const { return values.contains(name); }
  std::optional<std::string> value(std::string_view name) const {
    auto it = values.find(name);
    if (it == values.end()) return std::nullopt;
    return it->second.front();
  }
};

// Options may come before, between or after the positional arguments; "--name=value" is read
// as "--name value"; everything after "--" is positional.
Result<Parsed> parse_options(std::string_view command, std::span<const std::string> arguments,
                             std::span<const Option> options) {
  Parsed parsed;
  bool options_ended = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string_view argument = arguments[i];
    if (options_ended || argument.size() < 2 || argument.front() != '-') {
      parsed.positionals.emplace_back(argument);
      continue;
    }
    if (argument == "--") {
      options_ended = true;
      continue;
    }
    std::optional<std::string> inline_value;
    std::string_view name = argument;
    if (std::size_t equals = argument.find('='); argument.starts_with("--") && equals != std::string_view::npos) {
      name = argument.substr(0, equals);
      inline_value = std::string(argument.substr(equals + 1));
    }
    auto option = std::find_if(options.begin(), options.end(),
                               [&](const Option& candidate) { return candidate.name == name; });
    if (option == options.end()) return fail(text::fill(text::kUnknownOption, {name, command}));
    if (!option->repeatable && parsed.has(name)) {
      return fail(text::fill(text::kOptionTwice, {name}));
    }
    std::string value;
    if (option->takes_value) {
      if (inline_value) {
        value = *inline_value;
      } else if (i + 1 < arguments.size()) {
        value = arguments[++i];
      } else {
        return fail(text::fill(text::kOptionNeedsValue, {name}));
      }
    } else if (inline_value) {
      return fail(text::fill(text::kUnexpectedArgument, {argument}));
    }
    parsed.values[std::string(name)].push_back(std::move(value));
  }
  return parsed;
}

Result<std::string> required(const Parsed& parsed, std::string_view command,
                             std::string_view name) {
  auto value = parsed.value(name);
  if (!value) return fail(text::fill(text::kMissingOption, {command, name}));
  return *value;
}

// Exactly one positional argument, described as `what` when missing.
Result<std::string> single_positional(const Parsed& parsed, std::string_view command,
                                      std::string_view what) {
  if (parsed.positionals.empty()) return fail(text::fill(text::kMissingArgument, {command, what}));
  if (parsed.positionals.size() > 1) {
    return fail(text::fill(text::kUnexpectedArgument, {parsed.positionals[1]}));
  }
  return parsed.positionals.front();
}

Result<Request> keygen(std::span<const std::string> arguments) {
  static constexpr Option kOptions[] = {{"-p"}, {"-s"}, {"--no-password", false}};
  auto parsed = parse_options("keygen", arguments, kOptions);
  if (!parsed) return fail(parsed.error().message);
  if (!parsed->positionals.empty()) {
    return fail(text::fill(text::kUnexpectedArgument, {parsed->positionals.front()}));
  }
  auto public_key = required(*parsed, "keygen", "-p");
  if (!public_key) return fail(public_key.error().message);
  auto secret_key = required(*parsed, "keygen", "-s");
  if (!secret_key) return fail(secret_key.error().message);
  return KeygenRequest{*public_key, *secret_key, !parsed->has("--no-password")};
}

Result<Request> sign(std::span<const std::string> arguments) {
  static constexpr Option kOptions[] = {{"-s"}, {"--version"}, {"--legacy", false}};
  auto parsed = parse_options("sign", arguments, kOptions);
  if (!parsed) return fail(parsed.error().message);
  auto secret_key = required(*parsed, "sign", "-s");
  if (!secret_key) return fail(secret_key.error().message);
  auto file = single_positional(*parsed, "sign", "a FILE to sign");
  if (!file) return fail(file.error().message);
  return SignRequest{*secret_key, *file, parsed->value("--version"),
                     parsed->has("--legacy") ? SignatureForm::legacy : SignatureForm::prehashed};
}

Result<Request> manifest(std::span<const std::string> arguments) {
  static constexpr Option kOptions[] = {{"--version"}, {"--notes"}, {"--url", true, true}, {"-o"}};
  auto parsed = parse_options("manifest", arguments, kOptions);
  if (!parsed) return fail(parsed.error().message);
  if (!parsed->positionals.empty()) {
    return fail(text::fill(text::kUnexpectedArgument, {parsed->positionals.front()}));
  }
  auto version = required(*parsed, "manifest", "--version");
  if (!version) return fail(version.error().message);
  auto notes = required(*parsed, "manifest", "--notes");
  if (!notes) return fail(notes.error().message);
  if (!parsed->has("--url")) return fail(text::fill(text::kMissingOption, {"manifest", "--url"}));
  ManifestRequest request{*version, *notes, parsed->values.at("--url"), "latest.json"};
  if (auto output = parsed->value("-o")) request.output = *output;
  return request;
}

Result<Request> verify(std::span<const std::string> arguments) {
  static constexpr Option kOptions[] = {{"-p"}, {"--version"}};
  auto parsed = parse_options("verify", arguments, kOptions);
  if (!parsed) return fail(parsed.error().message);
  auto public_key = required(*parsed, "verify", "-p");
  if (!public_key) return fail(public_key.error().message);
  auto file = single_positional(*parsed, "verify", "a FILE to verify");
  if (!file) return fail(file.error().message);
  return VerifyRequest{*public_key, *file, parsed->value("--version")};
}

Result<Request> verify_manifest(std::span<const std::string> arguments) {
  static constexpr Option kOptions[] = {{"-p"}, {"--dir"}};
  auto parsed = parse_options("verify-manifest", arguments, kOptions);
  if (!parsed) return fail(parsed.error().message);
  auto public_key = required(*parsed, "verify-manifest", "-p");
  if (!public_key) return fail(public_key.error().message);
  auto manifest_path = single_positional(*parsed, "verify-manifest", "a manifest file");
  if (!manifest_path) return fail(manifest_path.error().message);
  auto folder = required(*parsed, "verify-manifest", "--dir");
  if (!folder) return fail(folder.error().message);
  return VerifyManifestRequest{*public_key, *manifest_path, *folder};
}

}  // namespace

Result<Request> parse_command_line(std::span<const std::string> arguments) {
  if (arguments.empty()) return fail(std::string(text::kNoCommand));
  std::string_view command = arguments.front();
  std::span<const std::string> rest = arguments.subspan(1);
  if (command == "keygen") return keygen(rest);
  if (command == "sign") return sign(rest);
  if (command == "manifest") return manifest(rest);
  if (command == "verify") return verify(rest);
  if (command == "verify-manifest") return verify_manifest(rest);
  if (command == "--help" || command == "-h" || command == "help") return HelpRequest{};
  return fail(text::fill(text::kUnknownCommand, {command}));
}

}  // namespace pellucora::release
