/*
 * Test fixture that, before each test, builds a headless application managing the allowed origin
 * and opens a window labelled "main" on its /desktop page; after each test it shuts the
 * application down. Tests reach that window's recorded actions through main_window().
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/allowed_origin.h"
#include "platform/headless/headless_platform.h"
#include "shell/builder.h"

namespace pellucora::deeplink {

inline constexpr const char* allowed_origin = "https://app.example.com";

// A headless application with a main window on the allowed origin.
class AppFixture : public ::testing::Test {
 protected:
  void SetUp() override { start(); }
  void TearDown() override {
    // app_ stays empty when the build assertion in start() failed, so then there is nothing to
    // shut down.
    if (app_) app_->shut_down();
  }

  void start() {
    auto platform = std::make_unique<platform::headless::HeadlessPlatform>();
    platform_ = platform.get();
    shell::Builder builder(std::move(platform));
    builder.manage(AllowedOrigin{allowed_origin});
    auto app = std::move(builder).build(shell::Config{});
    // A failing ASSERT here only returns from start(), leaving app_ unset or the window missing.
    ASSERT_TRUE(app.has_value());
    app_.emplace(*app);
    shell::WindowOptions options;
    options.label = "main";
    options.url = std::string(allowed_origin) + "/desktop";
    ASSERT_TRUE(app_->create_window(options).has_value());
  }

  // The lookup is dereferenced directly, so the main window must have been created.
  platform::headless::HeadlessWindow& main_window() { return *platform_->window("main"); }

  platform::headless::HeadlessPlatform* platform_ = nullptr;
  std::optional<shell::App> app_;
};

}  // namespace pellucora::deeplink
