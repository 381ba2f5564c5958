#include "shell/command_bridge.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/headless/headless_platform.h"
#include "shell/builder.h"
#include "shell/services/dialog_service.h"

namespace pellucora::shell {
namespace {

using platform::headless::HeadlessPlatform;
using platform::headless::HeadlessWindow;

class CommandBridge : public ::testing::Test {
 protected:
  void SetUp() override {
    auto platform = std::make_unique<HeadlessPlatform>();
    platform_ = platform.get();
    Builder builder(std::move(platform));
    builder.service("dialog", std::make_unique<DialogService>());
    Config config;
    config.identity = {"Pellucora Core", "0.4.0", "com.example.app"};
    config.package.name = "Pellucora Core";
    for (const char* id : {"plugin:dialog|message", "plugin:app|name", "plugin:menu|new"}) {
      config.permissions.grants[id] = {Grant{{"main"}, {}, std::nullopt}};
    }
    auto app = std::move(builder).build(std::move(config));
    ASSERT_TRUE(app.has_value());
    app_.emplace(*app);
  }
  void TearDown() override { app_->shut_down(); }

  HeadlessWindow& open(const std::string& label, const std::string& url) {
    WindowOptions options;
    options.label = label;
    options.url = url;
    EXPECT_TRUE(app_->create_window(options).has_value());
    return *platform_->window(label);
  }

  HeadlessPlatform* platform_ = nullptr;
  std::optional<App> app_;
};

std::string refusal(const std::optional<Result<nlohmann::json>>& outcome) {
  if (!outcome || outcome->has_value()) return "(no refusal)";
  return outcome->error().message;
}

TEST_F(CommandBridge, TheHostedPageCanRunNoCommandAndNothingIsWritten) {
  HeadlessWindow& window = open("main", "https://app.example.com/desktop");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(refusal(window.call_from_page(R"({"cmd":"plugin:dialog|message","args":{"message":"x"}})")),
            "Command plugin:dialog|message not allowed by ACL");
  EXPECT_EQ(refusal(window.call_from_page(R"({"cmd":"plugin:opener|open_url","args":{"url":"https://a.example"}})")),
            "Command plugin:opener|open_url not allowed by ACL");
  EXPECT_EQ(refusal(window.call_from_page(R"({"cmd":"dialog|message","args":{}})")),
            "Command dialog|message not found");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(platform_->dialogs().empty());
}

TEST_F(CommandBridge, ALocalPageInTheMainWindowRunsGrantedCommands) {
  HeadlessWindow& window = open("main", "pellucora-local://localhost/index.html");
  platform_->answer_dialogs_with("Cancel");
  auto answer = window.call_from_page(
      R"({"cmd":"plugin:dialog|message","args":{"message":"Sure?","buttons":"OkCancel"}})");
  ASSERT_TRUE(answer && answer->has_value());
  EXPECT_EQ(**answer, "Cancel");
  ASSERT_EQ(platform_->dialogs().size(), 1u);
  EXPECT_EQ(platform_->dialogs()[0].message, "Sure?");
  EXPECT_EQ(platform_->dialogs()[0].buttons, "OkCancel");

  auto name = window.call_from_page(R"({"cmd":"plugin:app|name"})");
  ASSERT_TRUE(name && name->has_value());
  EXPECT_EQ(**name, "Pellucora Core");
  EXPECT_EQ(refusal(window.call_from_page(R"({"cmd":"plugin:menu|new","args":{}})")),
            "Command plugin:menu|new is not available in this program");
}

TEST_F(CommandBridge, TheSameLocalPageInAnotherWindowIsRefused) {
  HeadlessWindow& window = open("settings", "pellucora-local://localhost/index.html");
  EXPECT_EQ(refusal(window.call_from_page(R"({"cmd":"plugin:app|name"})")),
            "Command plugin:app|name not allowed by ACL");
}

TEST_F(CommandBridge, MalformedMessagesAreRejectedWithAClearError) {
  HeadlessWindow& window = open("main", "pellucora-local://localhost/");
  for (const char* message : {"", "not json", "[]", "{}", R"({"cmd":""})", R"({"cmd":7})",
                              R"({"cmd":"plugin:app|name","args":[1]})", "{\"cmd\":\"a\"} trailing"}) {
    EXPECT_THAT(refusal(window.call_from_page(message)), ::testing::StartsWith("malformed command message"))
        << message;
  }
  EXPECT_EQ(refusal(window.call_from_page(R"({"cmd":"plugin:dialog|message","args":{"message":3}})")),
            "`message` must be a string");
}

}  // namespace
}  // namespace pellucora::shell
