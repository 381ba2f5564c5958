#include "platform/windows/command_line.h"

#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include "platform/windows/wide_text.h"

namespace pellucora::platform::windows {
namespace {

// What the system's own splitter makes of a joined line must be the arguments we started from.
std::vector<std::wstring> split_by_the_system(const std::wstring& line) {
  int count = 0;
  wchar_t** argv = CommandLineToArgvW(line.c_str(), &count);
  std::vector<std::wstring> arguments(argv, argv + count);
  LocalFree(argv);
  return arguments;
}

TEST(CommandLine, EveryArgumentSurvivesTheSystemsSplitter) {
  const std::vector<std::wstring> arguments = {
      L"C:\\Program Files\\Pellucora\\pellucora-core.exe",
      L"plain",
      L"",
      L"two words",
      L"say \"hi\"",
      L"C:\\folder with space\\",
      L"trailing\\\\",
      L"back\\\\\"quote",
      L"tab\there",
      L"pellucora://sign-in?token=a b&x=\"1\"",
  };
  EXPECT_EQ(split_by_the_system(join_command_line(arguments)), arguments);
}

TEST(CommandLine, PlainArgumentsAreLeftUnquoted) {
  EXPECT_EQ(quote_argument(L"--flag=value"), L"--flag=value");
  EXPECT_EQ(quote_argument(L"C:\\a\\b"), L"C:\\a\\b");
  EXPECT_EQ(quote_argument(L""), L"\"\"");
}

TEST(WideText, Utf8RoundTripsThroughUtf16) {
  const std::string text = "B\xC3\xBC" "cher \xF0\x9F\x93\x9A";
  EXPECT_EQ(to_wide(text), L"B\u00FCcher \U0001F4DA");
  EXPECT_EQ(to_utf8(to_wide(text)), text);
  EXPECT_EQ(to_utf8(to_wide("bad \xFF")), "bad \xEF\xBF\xBD");
}

}  // namespace
}  // namespace pellucora::platform::windows
