/*
 * Checks how pellucora-release reacts to bad command lines, to --help, and to options placed after
 * the file. Each test runs the tool through run_tool and inspects its exit status, standard output
 * and standard error. Each UsageCase row pairs an argument list with the one error line expected
 * after the "pellucora-release: " prefix. The parameterized test also requires the usage on
 * standard error and nothing on standard output, while the last two tests show help going to
 * standard output and a value error printing no usage.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "release_test_support.h"
#include "support/case_name.h"

namespace pellucora::release {
namespace {

using testing_support::run_tool;

// Only the opening of the usage text is pinned, so tests match it as a substring or prefix and
// stay valid if the rest of the usage changes.
constexpr std::string_view kUsageStart = "usage: pellucora-release keygen";

// One row of the table: a label, the arguments after the program name, and the expected message
// without the tool's prefix.
struct UsageCase {
  const char* name;
  std::vector<std::string> arguments;
  std::string error;
};

class UsageError : public testing::TestWithParam<UsageCase> {};

// Nothing reaches the disk, so no folder is needed: every row fails before any file is opened.
TEST_P(UsageError, WritesOneErrorLineAndTheUsageAndEndsWithStatusOne) {
  auto run = run_tool(GetParam().arguments);
  EXPECT_EQ(run.status, 1);
  // The whole prefixed line must match exactly, backticks included.
  EXPECT_EQ(run.error_line(), "pellucora-release: " + GetParam().error);
  EXPECT_THAT(run.err, testing::HasSubstr(std::string(kUsageStart)));
  // A usage error must produce no partial output.
  EXPECT_EQ(run.out, "");
}

// Some rows pin the order of checks. In keygen_unknown_option the missing -s is not reported
// because -x is met first. keygen_flag_with_value shows a flag written as name=value is rejected
// whole rather than split. sign_version_twice shows --version and --version= count as the same
// option.
INSTANTIATE_TEST_SUITE_P(
    Cases, UsageError,
    testing::Values(
        UsageCase{"no_command", {}, "no command given"},
        UsageCase{"unknown_command", {"publish"}, "unknown command `publish`"},
        UsageCase{"keygen_without_public_key", {"keygen", "-s", "k.sec"},
                  "keygen needs option `-p`"},
        UsageCase{"keygen_without_secret_key", {"keygen", "-p", "k.pub"},
                  "keygen needs option `-s`"},
        UsageCase{"keygen_unknown_option", {"keygen", "-x", "-p", "k.pub"},
                  "unknown option `-x` for keygen"},
        UsageCase{"keygen_positional_argument", {"keygen", "-p", "a", "-s", "b", "c"},
                  "unexpected argument `c`"},
        UsageCase{"keygen_flag_with_value", {"keygen", "--no-password=yes", "-p", "a", "-s", "b"},
                  "unexpected argument `--no-password=yes`"},
        UsageCase{"sign_without_file", {"sign", "-s", "k.sec"}, "sign needs a FILE to sign"},
        UsageCase{"sign_without_key", {"sign", "package.deb"}, "sign needs option `-s`"},
        UsageCase{"sign_two_files", {"sign", "-s", "k.sec", "a.deb", "b.deb"},
                  "unexpected argument `b.deb`"},
        UsageCase{"sign_option_without_value", {"sign", "package.deb", "-s"},
                  "option `-s` needs a value"},
        UsageCase{"sign_version_twice",
                  {"sign", "-s", "k", "f", "--version", "1.0.0", "--version=1.0.1"},
                  "option `--version` given more than once"},
        UsageCase{"manifest_without_version", {"manifest", "--notes", "n", "--url", "a=b=c"},
                  "manifest needs option `--version`"},
        UsageCase{"manifest_without_notes", {"manifest", "--version", "1.0.0", "--url", "a=b=c"},
                  "manifest needs option `--notes`"},
        UsageCase{"manifest_without_url", {"manifest", "--version", "1.0.0", "--notes", "n"},
                  "manifest needs option `--url`"},
        UsageCase{"manifest_positional_argument",
                  {"manifest", "--version", "1.0.0", "--notes", "n", "--url", "a=b=c", "extra"},
                  "unexpected argument `extra`"},
        UsageCase{"verify_without_key", {"verify", "package.deb"}, "verify needs option `-p`"},
        UsageCase{"verify_without_file", {"verify", "-p", "k.pub"}, "verify needs a FILE to verify"},
        UsageCase{"verify_manifest_without_dir", {"verify-manifest", "-p", "k.pub", "latest.json"},
                  "verify-manifest needs option `--dir`"},
        UsageCase{"verify_manifest_without_manifest",
                  {"verify-manifest", "-p", "k.pub", "--dir", "out"},
                  "verify-manifest needs a manifest file"}),
    pellucora::testing_support::CaseName());

TEST(Help, PrintsTheUsageOnStandardOutput) {
  auto run = run_tool({"--help"});
  EXPECT_EQ(run.status, 0);
  // Unlike the error cases, the usage must begin the output, not merely appear in it.
  EXPECT_THAT(run.out, testing::StartsWith(std::string(kUsageStart)));
  EXPECT_EQ(run.err, "");
}

TEST(Options, MayFollowTheFileAndTakeTheirValueAfterAnEqualsSign) {
  // The version is checked first, so its message shows that the value was taken.
  auto run = run_tool({"verify", "package.deb", "--version=0.5", "-p", "k.pub"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.error_line(),
            "pellucora-release: invalid semantic version `0.5`: expected major.minor.patch");
  // A bad version value is not a usage error, so no usage text follows the message.
  EXPECT_THAT(run.err, testing::Not(testing::HasSubstr(std::string(kUsageStart))));
}

}  // namespace
}  // namespace pellucora::release
