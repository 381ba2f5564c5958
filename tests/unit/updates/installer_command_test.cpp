/*
 * Checks how launch arguments are escaped and how whole installer command lines are built for MSI
 * and NSIS packages. Each EscapeCase row drives both escape_msi_launch_arg and
 * escape_nsis_launch_arg, so one input pins down both rules side by side. The command tests build
 * InstallerCommandInputs through inputs(), then check the program and the exact parameter string
 * for each InstallMode. In both command forms the first launch argument is dropped, and only the
 * rest are escaped and forwarded, joined by single spaces.
 */
#include "updates/install/installer_command.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace pellucora::updates {
namespace {

// One input argument with the exact text each rule must produce for it; name labels the case.
struct EscapeCase {
  const char* name;
  std::string_view argument;
  std::string_view msi;
  std::string_view nsis;
};

class LaunchArgumentEscaping : public testing::TestWithParam<EscapeCase> {};

TEST_P(LaunchArgumentEscaping, MsiRule) {
  EXPECT_EQ(escape_msi_launch_arg(GetParam().argument), GetParam().msi);
}

TEST_P(LaunchArgumentEscaping, NsisRule) {
  EXPECT_EQ(escape_nsis_launch_arg(GetParam().argument), GetParam().nsis);
}

// MSI rule: wrapping quotes are written doubled and a quote inside becomes four quotes, so a"b
// gives ""a""""b"". Backslashes are left alone, and a tab triggers no quoting. An argument that
// starts with a dash and holds an equals sign keeps its name bare and quotes only the value after
// the first equals sign. NSIS rule: a quote becomes \", and backslashes just before a quote or
// before the closing quote are doubled, so a\"b gives a\\\"b. Empty text, spaces, tabs, a leading
// slash and the deep link are wrapped in plain quotes.
INSTANTIATE_TEST_SUITE_P(
    Cases, LaunchArgumentEscaping,
    testing::Values(
        EscapeCase{"empty", "", R"("""")", R"("")"}, EscapeCase{"plain", "plain", "plain", "plain"},
        EscapeCase{"deep_link", "pellucora://auth?u=x", "pellucora://auth?u=x",
                   R"("pellucora://auth?u=x")"},
        EscapeCase{"space", "a b", R"(""a b"")", R"("a b")"},
        EscapeCase{"tab", "a\tb", "a\tb", "\"a\tb\""},
        EscapeCase{"slash_flag", "/flag", "/flag", R"("/flag")"},
        EscapeCase{"option_with_space", "--url=a b", R"(--url=""a b"")", R"("--url=a b")"},
        EscapeCase{"option_split_at_first_equals", "-a=b=c d", R"(-a=""b=c d"")", R"("-a=b=c d")"},
        EscapeCase{"option_without_equals", "--flag x", R"(""--flag x"")", R"("--flag x")"},
        EscapeCase{"equals_without_dash", "x=a b", R"(""x=a b"")", R"("x=a b")"},
        EscapeCase{"quote_without_space", R"(a"b)", R"(""a""""b"")", R"(a\"b)"},
        EscapeCase{"quotes_and_spaces", R"(say "hi" now)", R"(""say """"hi"""" now"")",
                   R"("say \"hi\" now")"},
        EscapeCase{"option_with_quote", R"(--name="x")", R"(--name=""""""x"""""")",
                   R"(--name=\"x\")"},
        EscapeCase{"backslash_before_quote", R"(a\"b)", R"(""a\""""b"")", R"(a\\\"b)"},
        EscapeCase{"two_backslashes_before_quote", R"(a\\"b)", R"(""a\\""""b"")", R"(a\\\\\"b)"},
        EscapeCase{"backslash_elsewhere", R"(a\b)", R"(a\b)", R"(a\b)"},
        EscapeCase{"trailing_backslash_unquoted", R"(C:\dir\)", R"(C:\dir\)", R"(C:\dir\)"},
        EscapeCase{"trailing_backslash_quoted", R"(C:\my dir\)", R"(""C:\my dir\"")",
                   R"("C:\my dir\\")"},
        EscapeCase{"trailing_backslashes_quoted", R"(C:\my dir\\)", R"(""C:\my dir\\"")",
                   R"("C:\my dir\\\\")"},
        EscapeCase{"only_a_quote", R"(")", R"("""""""")", R"(\")"}),
    testing_support::CaseName());

// Builds inputs with a fixed installer path that contains spaces, so the tests show whether the
// path gets quoted; installer_args defaults to none.
InstallerCommandInputs inputs(InstallMode mode, std::vector<std::string> launch_args,
                              std::vector<std::string> installer_args = {}) {
  return InstallerCommandInputs{
      .installer_path =
          R"(C:\Temp\Pellucora Core-0.5.0-updater-a1B2c3\Pellucora Core-0.5.0-installer.msi)",
      .install_mode = mode,
      .installer_args = std::move(installer_args),
      .launch_args = std::move(launch_args),
  };
}

// The path from inputs() as it must appear in the MSI parameters: wrapped in one pair of plain
// quotes, not the doubled quotes used inside LAUNCHAPPARGS.
constexpr const char* kMsiPath =
    R"("C:\Temp\Pellucora Core-0.5.0-updater-a1B2c3\Pellucora Core-0.5.0-installer.msi")";

// The only launch argument is the application path, which is dropped, so LAUNCHAPPARGS is still
// written but with an empty quoted value.
TEST(MsiCommand, PassiveWithoutLaunchArguments) {
  InstallerCommand command =
      msi_command(inputs(InstallMode::passive, {"C:\\P\\p.exe"}), std::nullopt);
  EXPECT_EQ(command.program, "msiexec.exe");
  EXPECT_EQ(command.parameters,
            std::string("/i ") + kMsiPath +
                R"( /passive /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS="")");
}

// With a system root the program becomes an absolute path under its System32 folder; with nullopt
// it is the bare msiexec.exe name.
TEST(MsiCommand, ProgramUnderSystemRoot) {
  InstallerCommand command = msi_command(inputs(InstallMode::passive, {}), "C:\\Windows");
  EXPECT_EQ(command.program, R"(C:\Windows\System32\msiexec.exe)");
}

// The mode switch comes first, then /promptrestart, then the installer arguments in order, then
// the two properties. The arguments after p.exe are escaped by the MSI rule and joined with
// spaces, and the trailing empty argument becomes """" so it is not lost.
TEST(MsiCommand, ModesInstallerArgumentsAndForwardedArguments) {
  InstallerCommand command =
      msi_command(inputs(InstallMode::quiet, {"p.exe", "pellucora://auth?u=1", "--url=a b", ""},
                         {"/L*v", "C:\\log.txt"}),
                  std::nullopt);
  EXPECT_EQ(
      command.parameters,
      std::string("/i ") + kMsiPath +
          R"( /quiet /promptrestart /L*v C:\log.txt AUTOLAUNCHAPP=True LAUNCHAPPARGS="pellucora://auth?u=1 --url=""a b"" """"")");
  // basic_ui maps to the /qb+ switch in the same position as the other modes.
  EXPECT_NE(msi_command(inputs(InstallMode::basic_ui, {}), std::nullopt)
                .parameters.find(" /qb+ /promptrestart"),
            std::string::npos);
}

// NSIS runs the installer itself, so program is the installer path. The escaped launch arguments
// follow /ARGS, and the installer arguments such as /D=C:\Apps come last, unescaped.
TEST(NsisCommand, PassiveForwardsEscapedArgumentsThenInstallerArguments) {
  InstallerCommandInputs nsis = inputs(
      InstallMode::passive, {"p.exe", "pellucora://auth?u=1", "--url=a b", "x"}, {"/D=C:\\Apps"});
  nsis.installer_path = R"(C:\Temp\u\Pellucora Core-0.5.0-installer.exe)";
  InstallerCommand command = nsis_command(nsis);
  EXPECT_EQ(command.program, nsis.installer_path);
  EXPECT_EQ(command.parameters,
            R"(/P /UPDATE /R /ARGS "pellucora://auth?u=1" "--url=a b" x /D=C:\Apps)");
}

// passive adds /P and /R, quiet swaps /P for /S, and basic_ui keeps only /UPDATE and /ARGS.
TEST(NsisCommand, EachMode) {
  EXPECT_EQ(nsis_command(inputs(InstallMode::passive, {"p.exe"})).parameters,
            "/P /UPDATE /R /ARGS");
  EXPECT_EQ(nsis_command(inputs(InstallMode::quiet, {"p.exe"})).parameters, "/S /UPDATE /R /ARGS");
  EXPECT_EQ(nsis_command(inputs(InstallMode::basic_ui, {"p.exe"})).parameters, "/UPDATE /ARGS");
}

// An empty launch list gives the same string as a list holding only the application path, so /ARGS
// is written even with nothing after it.
TEST(NsisCommand, NoLaunchArgumentsAtAll) {
  EXPECT_EQ(nsis_command(inputs(InstallMode::passive, {})).parameters, "/P /UPDATE /R /ARGS");
}

}  // namespace
}  // namespace pellucora::updates
