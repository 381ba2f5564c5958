#include "platform/linux/startup_id.h"

#include <gtest/gtest.h>
#include "support/case_name.h"

namespace pellucora::platform::linux_os {
namespace {

struct StartupIdCase {
  const char* name;
  const char* id;
  std::optional<std::uint32_t> time;
};

class StartupIdTime : public ::testing::TestWithParam<StartupIdCase> {};

TEST_P(StartupIdTime, ReadsTheTimeOfTheLaunchingAction) {
  EXPECT_EQ(startup_id_time(GetParam().id), GetParam().time);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartupIdTime,
    ::testing::Values(
        StartupIdCase{"launcher_id", "xdg-open-1234-host-pellucora-0_TIME5000123", 5000123u},
        StartupIdCase{"fake_id_of_a_time_only", "_TIME77", 77u},
        StartupIdCase{"last_marker_counts", "a_TIME1-b_TIME2", 2u},
        StartupIdCase{"largest_time", "x_TIME4294967295", 4294967295u},
        StartupIdCase{"beyond_32_bits", "x_TIME4294967296", std::nullopt},
        StartupIdCase{"zero_is_no_time", "x_TIME0", std::nullopt},
        StartupIdCase{"no_digits", "x_TIME", std::nullopt},
        StartupIdCase{"text_after_digits", "x_TIME12ab", std::nullopt},
        StartupIdCase{"activation_token", "8fe5b3a0-3a8e-4d27-9f6e-0c0cc1b1f5f4", std::nullopt}),
    testing_support::CaseName());

}  // namespace
}  // namespace pellucora::platform::linux_os
