#include "app/run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/main_window.h"
#include "base/allowed_origin.h"
#include "platform/headless/headless_platform.h"
#include "shell/builder.h"
#include "support/environment.h"
#include "updates/test_support.h"

namespace pellucora::app {
namespace {

using platform::headless::HeadlessPlatform;
using updates::testing_support::FakeHttp;

// Start-up ends the process, so each case runs in a child (a death test).
void run_headless_and_report(const char* desk_url) {
  if (desk_url) {
    testing_support::set_environment_variable("PELLUCORA_DESK_URL", desk_url);
  } else {
    testing_support::unset_environment_variable("PELLUCORA_DESK_URL");
  }
  // Returns only when start-up stopped before the event loop, so before any
  // window; a started program ends the process with status 0 instead.
  // The release endpoint answers "no update", so the check that starts with the program has
  // nothing to say, however far it gets before the process ends.
  FakeHttp http;
  http.answer(FakeHttp::status(204));
  auto platform = std::make_unique<HeadlessPlatform>();
  platform->serve_http_with(http.factory());
  std::exit(run(std::move(platform)));
}

TEST(Run, AnUnusableStartUrlStopsWithTheLineAndNoWindow) {
#ifdef _WIN32
  // The C library cannot give a variable an empty value: setting "" removes it.
  for (const char* value : {"about:blank", "/desktop"}) {
#else
  for (const char* value : {"", "about:blank", "/desktop"}) {
#endif
    EXPECT_EXIT(run_headless_and_report(value), ::testing::ExitedWithCode(1),
                "^PELLUCORA_DESK_URL must be a valid URL\n$")
        << value;
  }
}

TEST(Run, AGoodStartUrlOpensTheMainWindowAndEndsWithStatusZeroWhenTheLoopEnds) {
  EXPECT_EXIT(run_headless_and_report("http://127.0.0.1:9/desktop"), ::testing::ExitedWithCode(0),
              "^$");
}

class SetupHook : public ::testing::Test {
 protected:
  HeadlessPlatform* platform_ = nullptr;

  shell::App start(std::string start_url, std::string allowed_origin) {
    auto platform = std::make_unique<HeadlessPlatform>();
    platform_ = platform.get();
    shell::Builder builder(std::move(platform));
    builder.manage(AllowedOrigin{allowed_origin});
    builder.setup(make_setup_hook(std::move(start_url), std::move(allowed_origin)));
    auto app = std::move(builder).build(shell::Config{});
    EXPECT_TRUE(app.has_value());
    EXPECT_EQ(shell::run(*app), 0);
    return *app;
  }
};

TEST_F(SetupHook, OpensTheMainWindowWithItsFixedOptions) {
  shell::App app = start("https://app.example.com/desktop", "https://app.example.com");
  auto* window = platform_->window("main");
  ASSERT_NE(window, nullptr);
  const shell::WindowOptions& options = window->options();
  EXPECT_EQ(options.url, "https://app.example.com/desktop");
  EXPECT_EQ(options.title, "Pellucora Core");
  EXPECT_EQ(options.inner_size.width, 1280);
  EXPECT_EQ(options.inner_size.height, 800);
  EXPECT_EQ(options.min_inner_size.width, 900);
  EXPECT_EQ(options.min_inner_size.height, 600);
  EXPECT_EQ(options.user_agent, "PellucoraDesktop/0.4.0");
  app.shut_down();
}

}  // namespace
}  // namespace pellucora::app
