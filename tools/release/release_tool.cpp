/*
 * Parses the arguments into one request, checks that libsodium is ready, takes the current time
 * once and runs the matching command through std::visit on Dispatch. A failure in any of these
 * steps becomes a single line prefixed with the program name, and the exit status is 1; only a
 * parse failure adds the usage text.
 */
#include "release_tool.h"

#include <chrono>
#include <variant>

#include "command_line.h"
#include "commands.h"
#include "messages.h"
#include "updater_rules.h"

namespace pellucora::release {
namespace {

// Each overload forwards its request to one command; only signing and manifest writing receive
// now.
struct Dispatch {
  Console& console;
  std::chrono::sys_seconds now;

  Result<void> operator()(const KeygenRequest& request) { return run_keygen(request, console); }
  Result<void> operator()(const SignRequest& request) { return run_sign(request, console, now); }
  Result<void> operator()(const ManifestRequest& request) {
    return run_manifest(request, console, now);
  }
  Result<void> operator()(const VerifyRequest& request) { return run_verify(request, console); }
  Result<void> operator()(const VerifyManifestRequest& request) {
    return run_verify_manifest(request, console);
  }
  Result<void> operator()(const HelpRequest&) {
    console.out << text::kUsage;
    return {};
  }
};

void write_error(Console& console, std::string_view message) {
  console.err << text::kProgram << ": " << message << "\n";
}

}  // namespace

int run_release_tool(std::span<const std::string> arguments, Console& console) {
  auto request = parse_command_line(arguments);
  if (!request) {
    write_error(console, request.error().message);
    console.err << text::kUsage;
    return 1;
  }
  // Checked once for every command, help included, before any of them runs.
  if (auto ready = sodium_ready(); !ready) {
    write_error(console, ready.error().message);
    return 1;
  }
  // Floored to whole seconds, the unit trusted_comment writes.
  auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
  auto done = std::visit(Dispatch{console, now}, *request);
  if (!done) {
    write_error(console, done.error().message);
    return 1;
  }
  return 0;
}

}  // namespace pellucora::release
