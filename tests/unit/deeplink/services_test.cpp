/*
 * Tests the deep-link, single-instance and scheme-registration pieces inside a built headless
 * application. DeepLinkService reads its schemes from the deep-link plugin settings, keeps the
 * process's own link as current, and raises the new-URL event when a command line brings a link.
 * SingleInstanceService lets the first copy of an identifier claim it; later copies hand their
 * command line to that copy and end. scheme_registration_record lists the entries that register a
 * scheme for a program.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "deeplink/deep_link_intake.h"
#include "deeplink/deep_link_service.h"
#include "deeplink/handoff_codec.h"
#include "deeplink/scheme_registration.h"
#include "deeplink/single_instance_service.h"
#include "platform/headless/headless_platform.h"
#include "shell/builder.h"

namespace pellucora::deeplink {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using platform::headless::HeadlessPlatform;

// Settings with "pellucora" as the only scheme, in the form where desktop is an object.
const nlohmann::json builtin_settings = {{"desktop", {{"schemes", {"pellucora"}}}}};

struct Started {
  HeadlessPlatform* platform;
  Result<shell::App> app;
};

// Builds an application from the given launch arguments and deep-link settings, and appends every
// payload of the new-URL event to events when events is given. The platform pointer is taken
// before the platform moves into the builder.
Started start(std::vector<std::string> arguments, nlohmann::json settings,
              std::vector<std::string>* events = nullptr) {
  auto platform = std::make_unique<HeadlessPlatform>();
  HeadlessPlatform* headless = platform.get();
  headless->set_launch_arguments(std::move(arguments));
  shell::Builder builder(std::move(platform));
  builder.service("deep-link", std::make_unique<DeepLinkService>());
  shell::Config config;
  config.plugins = {{"deep-link", std::move(settings)}};
  auto app = std::move(builder).build(std::move(config));
  if (app && events) {
    app->events().listen(std::string(new_url_event),
                         [events](std::string_view payload) { events->emplace_back(payload); });
  }
  return {headless, std::move(app)};
}

DeepLinkService& service(const shell::App& app) {
  return *app.service<DeepLinkService>("deep-link");
}

TEST(DeepLinkService, KeepsTheProcessesOwnLinkAsCurrent) {
  // The launch arguments include a link, so current() already holds it right after the build.
  auto started = start({"/app", "pellucora://auth?u=x"}, builtin_settings);
  ASSERT_TRUE(started.app.has_value());
  EXPECT_THAT(service(*started.app).current(), ElementsAre("pellucora://auth?u=x"));
  started.app->shut_down();
}

TEST(DeepLinkService, CommandLineCheckNeedsExactlyOneArgumentOfAConfiguredScheme) {
  std::vector<std::string> events;
  auto started = start({"/app"}, builtin_settings, &events);
  ASSERT_TRUE(started.app.has_value());
  DeepLinkService& deep_links = service(*started.app);
  // None of these four calls passes. A link must be the only argument after the program path, and
  // a lone https URL or a non-URL is ignored, so no event fires and current() stays empty.
  deep_links.check_command_line({"/app", "--flag", "pellucora://auth?u=1"});
  deep_links.check_command_line({"/app"});
  deep_links.check_command_line({"/app", "https://app.example.com/"});
  deep_links.check_command_line({"/app", "not a url"});
  EXPECT_THAT(events, IsEmpty());
  EXPECT_THAT(deep_links.current(), IsEmpty());

  // The scheme matches without regard to case. The event payload, a one-element JSON array, and
  // current() both hold the parsed href, with the scheme in lower case.
  deep_links.check_command_line({"/app", "PELLUCORA://auth?u=2"});
  EXPECT_THAT(events, ElementsAre("[\"pellucora://auth?u=2\"]"));
  EXPECT_THAT(deep_links.current(), ElementsAre("pellucora://auth?u=2"));
  started.app->shut_down();
}

TEST(DeepLinkService, AMalformedSettingsObjectFailsTheBuildNamingIt) {
  // A bare string, schemes given as a string, a non-string scheme and desktop given as a number
  // must each fail the build with a message naming plugins.deep-link.
  for (const nlohmann::json& settings :
       {nlohmann::json("pellucora"), nlohmann::json{{"desktop", {{"schemes", "pellucora"}}}},
        nlohmann::json{{"desktop", {{"schemes", {1}}}}}, nlohmann::json{{"desktop", 3}}}) {
    auto started = start({"/app"}, settings);
    ASSERT_FALSE(started.app.has_value()) << settings.dump();
    EXPECT_THAT(started.app.error().message, HasSubstr("plugins.deep-link"));
  }
}

TEST(DeepLinkService, AcceptsAListOfProtocols) {
  // desktop may also be an array of objects; their schemes are collected in order, giving a, b, c.
  auto started = start({"/app"}, {{"desktop", {{{"schemes", {"a"}}}, {{"schemes", {"b", "c"}}}}}});
  ASSERT_TRUE(started.app.has_value()) << started.app.error().message;
  EXPECT_THAT(service(*started.app).schemes(), ElementsAre("a", "b", "c"));
  started.app->shut_down();
}

// Each copy built by start_copy registers a single-instance service whose callback appends the
// forwarded directory and then each argument to received_.
class SingleInstance : public ::testing::Test {
 protected:
  // Builds a copy of the program; a later copy ends the process in build().
  Result<shell::App> start_copy(std::vector<std::string> arguments, std::string app_id = "test.app") {
    auto platform = std::make_unique<HeadlessPlatform>();
    platform->set_launch_arguments(std::move(arguments));
    shell::Builder builder(std::move(platform));
    builder.service("single-instance",
                    std::make_unique<SingleInstanceService>(
                        [this](const shell::App&, const std::vector<std::string>& args,
                               const std::string& directory) {
                          received_.push_back(directory);
                          for (const auto& arg : args) received_.push_back(arg);
                        }));
    shell::Config config;
    config.identity.identifier = std::move(app_id);
    return std::move(builder).build(std::move(config));
  }

  std::vector<std::string> received_;
};

TEST_F(SingleInstance, ALaterCopyHandsOverItsCommandLineAndEndsWithStatusZero) {
  auto first = start_copy({"/app"});
  ASSERT_TRUE(first.has_value());
  // The later copy runs in the death test's child process, so its ending cannot end the test;
  // status 0 shows that its build handed over and ended the process.
  EXPECT_EXIT(
      {
        auto later = start_copy({"/app", "pellucora://auth?u=x"});
        // Only reached when the later copy did not end.
        std::exit(received_.size() == 3 ? 3 : 4);
      },
      ::testing::ExitedWithCode(0), "");
  first->shut_down();
}

TEST_F(SingleInstance, TheFirstCopyReceivesTheForwardedLaunch) {
  auto first = start_copy({"/app"});
  ASSERT_TRUE(first.has_value());
  HeadlessPlatform sender;
  // The forwarded launch carries handoff_tag and the codec's payload, and the callback receives
  // the directory and then the arguments, the empty one included.
  sender.send_to_running_instance(
      "test.app", {handoff_tag, encode_handoff("/work", {"/app", "", "pellucora://auth?u=x"}), {}});
  // A message with an unknown tag reaches the first copy but adds nothing to received_.
  sender.send_to_running_instance("test.app", {7, "ignored", {}});
  EXPECT_THAT(received_, ElementsAre("/work", "/app", "", "pellucora://auth?u=x"));
  first->shut_down();
}

TEST_F(SingleInstance, CopiesWithDifferentIdentifiersNeverSeeEachOther) {
  auto first = start_copy({"/app"}, "one.app");
  // Each identifier is claimed on its own, so both builds succeed as first copies.
  auto second = start_copy({"/app"}, "two.app");
  ASSERT_TRUE(first.has_value());
  ASSERT_TRUE(second.has_value()) << "a copy of another identifier runs as a first copy";
  for (auto* app : {&*first, &*second}) app->shut_down();
}

TEST_F(SingleInstance, TheClaimOutlivesTheExitCleanUpAndEndsWithTheProcess) {
  auto first = start_copy({"/app"});
  ASSERT_TRUE(first.has_value());
  // What an update runs before it starts an installer, which may then fail to start.
  first->run_exit_cleanup();
  EXPECT_EXIT(
      {
        auto later = start_copy({"/app", "pellucora://auth?u=x"});
        std::exit(3);
      },
      ::testing::ExitedWithCode(0), "")
      << "a launch after the exit clean-up still hands over";
  // The end of the process (shut_down stands for it here) releases the claim.
  first->shut_down();
  auto next = start_copy({"/app"});
  ASSERT_TRUE(next.has_value()) << "the next launch becomes a first copy";
  next->shut_down();
}

TEST(SchemeRegistration, WritesTheFourValuesForTheProgram) {
  auto record = scheme_registration_record("pellucora", "C:\\Program Files\\Pellucora\\app.exe");
  // Each entry has a key, a name and data, and the helper joins them with "|", so an empty name
  // shows as two bars together. The first entry gives the scheme's key the text "URL:pellucora
  // protocol", the second adds an empty "URL Protocol" value, the third sets the icon to the
  // program path with ",0", and the fourth sets the open command to the program path and "%1",
  // each in quotes.
  ASSERT_EQ(record.size(), 4u);
  auto value = [&](std::size_t i) {
    return record[i].key + "|" + record[i].name + "|" + record[i].data;
  };
  EXPECT_EQ(value(0), "Software\\Classes\\pellucora||URL:pellucora protocol");
  EXPECT_EQ(value(1), "Software\\Classes\\pellucora|URL Protocol|");
  EXPECT_EQ(value(2),
            "Software\\Classes\\pellucora\\DefaultIcon||C:\\Program Files\\Pellucora\\app.exe,0");
  EXPECT_EQ(value(3),
            "Software\\Classes\\pellucora\\shell\\open\\command||"
            "\"C:\\Program Files\\Pellucora\\app.exe\" \"%1\"");
}

}  // namespace
}  // namespace pellucora::deeplink
