#include "platform/windows/installer_start_failure.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "support/case_name.h"

namespace pellucora::platform::windows {
namespace {

struct ShellCase {
  const char* name;
  long code;
  std::string_view message;
};

class InstallerStartFailure : public testing::TestWithParam<ShellCase> {};

// Stands in for the system's texts, which differ between Windows and Wine.
std::string system_text(long code) { return "system text for " + std::to_string(code); }

TEST_P(InstallerStartFailure, MapsTheResult) {
  EXPECT_EQ(installer_start_failure(GetParam().code, system_text), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InstallerStartFailure,
    testing::Values(
        ShellCase{"out_of_resources", 0, "the system is out of memory or resources"},
        ShellCase{"file_not_found", 2, "system text for 2"},
        ShellCase{"path_not_found", 3, "system text for 3"},
        ShellCase{"access_denied", 5, "system text for 5"},
        ShellCase{"not_enough_memory", 8, "system text for 8"},
        ShellCase{"bad_format", 11,
                  "system text for 11"},
        ShellCase{"sharing_violation", 26, "a sharing violation occurred"},
        ShellCase{"association_incomplete", 27, "no application is associated with the installer"},
        ShellCase{"no_association", 31, "no application is associated with the installer"},
        ShellCase{"dde_timeout", 28, "the DDE transaction failed"},
        ShellCase{"dde_fail", 29, "the DDE transaction failed"},
        ShellCase{"dde_busy", 30, "the DDE transaction failed"},
        ShellCase{"dll_not_found", 32, "the specified DLL was not found"},
        ShellCase{"other_small", 1, "ShellExecuteW failed with code 1"},
        ShellCase{"other_twelve", 12, "ShellExecuteW failed with code 12"},
        ShellCase{"negative", -1, "ShellExecuteW failed with code -1"}),
    testing_support::CaseName());

}  // namespace
}  // namespace pellucora::platform::windows
