#include "platform/windows/shell_execute.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/windows/wide_text.h"
#include "platform/windows/windows_error.h"

// The openings are watched through Wine's own handlers: winebrowser.exe, which Wine registers for
// http, https and mailto, starts the Unix programs named in HKCU\Software\Wine\WineBrowser
// (Browsers, Mailers); here that is record_opened.sh, which writes its arguments to opened.txt. A
// scheme registered to record_command_line.exe shows the exact text a handler receives, and the
// same program stands in for an installer; it writes command-line.txt. ShellExecute is given no
// folder, so the handlers run in the suite's current folder (Wine passes it on to the Unix
// programs too): each case makes a folder of its own the current one and finds the records there.
namespace pellucora::platform::windows {
namespace {

namespace fs = std::filesystem;

using ::testing::AnyOfArray;

// The scheme the tests register to record_command_line.exe.
constexpr const wchar_t* kRecordedScheme = L"pellucora-shell-execute-test";

// A handler starts after ShellExecute has returned, in a process of its own. The wait only bounds
// a handler that never comes; the outcome is judged on what was recorded.
constexpr auto kHandlerWait = std::chrono::seconds(60);

// The text of `file` once `complete` holds for it, or whatever is there when the wait ends.
template <class Complete>
std::string wait_for_record(const fs::path& file, Complete complete) {
  const auto give_up = std::chrono::steady_clock::now() + kHandlerWait;
  while (true) {
    std::string text;
    {
      std::ifstream in(file, std::ios::binary);
      text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (complete(text) || std::chrono::steady_clock::now() >= give_up) return text;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

// What record_opened.sh writes for one start: each argument on a line, then ".".
std::string wait_for_opened(const fs::path& file) {
  return wait_for_record(
      file, [](const std::string& text) { return text == ".\n" || text.ends_with("\n.\n"); });
}

// What record_command_line.exe writes: its command line, UTF-16, whole.
std::wstring wait_for_command_line(const fs::path& file) {
  const std::string bytes =
      wait_for_record(file, [](const std::string& text) { return !text.empty(); });
  std::wstring line(bytes.size() / sizeof(wchar_t), L'\0');
  for (std::size_t i = 0; i < line.size(); ++i) {
    line[i] = static_cast<wchar_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                   static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
  }
  return line;
}

bool running_under_wine() {
  return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

fs::path this_programs_folder() {
  wchar_t path[MAX_PATH + 1];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH + 1);
  return fs::path(std::wstring(path, length)).parent_path();
}

fs::path command_line_recorder() { return this_programs_folder() / L"record_command_line.exe"; }

::testing::AssertionResult set_registry_text(HKEY root, const std::wstring& key,
                                             const wchar_t* name, const std::wstring& value) {
  const auto bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
  const LSTATUS status = RegSetKeyValueW(root, key.c_str(), name, REG_SZ, value.c_str(), bytes);
  if (status == ERROR_SUCCESS) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "cannot set " << to_utf8(key) << ": "
                                       << windows_error_message(static_cast<unsigned long>(status));
}

// The number at the end of "<text> (os error <n>)", or nothing when the message has no such end.
std::optional<unsigned long> os_error_of(const std::string& message) {
  const std::string marker = " (os error ";
  const std::size_t at = message.rfind(marker);
  if (at == std::string::npos || !message.ends_with(")")) return std::nullopt;
  const std::string digits =
      message.substr(at + marker.size(), message.size() - at - marker.size() - 1);
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  return std::stoul(digits);
}

// ShellExecute is not told to keep quiet (no SEE_MASK_FLAG_NO_UI), so where there is a display a
// refusal first shows the shell's error box and waits for it to be closed. While a case runs, this
// closes the dialog boxes of the suite's process with OK, as the user would.
class ErrorBoxCloser {
 public:
  ErrorBoxCloser() : thread_([this] { run(); }) {}
  ~ErrorBoxCloser() {
    stop_ = true;
    thread_.join();
  }
  ErrorBoxCloser(const ErrorBoxCloser&) = delete;
  ErrorBoxCloser& operator=(const ErrorBoxCloser&) = delete;

 private:
  static BOOL CALLBACK close_if_ours(HWND window, LPARAM) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    wchar_t window_class[16] = {};
    GetClassNameW(window, window_class, 16);
    if (process == GetCurrentProcessId() && std::wstring_view(window_class) == L"#32770") {
      PostMessageW(window, WM_COMMAND, IDOK, 0);
    }
    return TRUE;
  }

  void run() {
    while (!stop_) {
      EnumWindows(close_if_ours, 0);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }

  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Names the cases of a table after its rows.
struct RowName {
  template <class Row>
  std::string operator()(const ::testing::TestParamInfo<Row>& row) const {
    return row.param.name;
  }
};

// Every case works in a folder of its own in the temporary folder, its current folder while it
// runs; a handler that comes late cannot write into a later case's records.
class ShellExecuteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static int cases = 0;
    wchar_t temporary[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, temporary);
    ASSERT_GT(length, 0u);
    folder_ = fs::path(std::wstring(temporary, length)) /
              (L"pellucora-shell-execute-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
               std::to_wstring(++cases));
    fs::create_directories(folder_);
    previous_folder_ = fs::current_path();
    fs::current_path(folder_);
    opened_record_ = folder_ / L"opened.txt";
    command_line_record_ = folder_ / L"command-line.txt";
  }

  void TearDown() override {
    std::error_code ignored;
    if (!previous_folder_.empty()) fs::current_path(previous_folder_, ignored);
    if (!folder_.empty()) fs::remove_all(folder_, ignored);
  }

  fs::path folder_;
  fs::path previous_folder_;
  fs::path opened_record_;
  fs::path command_line_record_;
  ErrorBoxCloser error_box_closer_;
};

// Points Wine's handlers at the recorders. Outside Wine there is nothing here to watch.
class OpenWithDefaultHandlerTest : public ShellExecuteTest {
 protected:
  void SetUp() override {
    if (!running_under_wine()) GTEST_SKIP() << "watches Wine's own URL handlers";
    ShellExecuteTest::SetUp();
    if (HasFatalFailure()) return;

    const std::wstring unix_recorder = to_wide(PELLUCORA_OPENED_RECORDER);
    const std::wstring wine_browser_key = L"Software\\Wine\\WineBrowser";
    ASSERT_TRUE(set_registry_text(HKEY_CURRENT_USER, wine_browser_key, L"Browsers", unix_recorder));
    ASSERT_TRUE(set_registry_text(HKEY_CURRENT_USER, wine_browser_key, L"Mailers", unix_recorder));

    // Wine registers no handler for tel; it gets the one Wine gives http and mailto. Wine 8 reads
    // URL schemes from HKEY_CLASSES_ROOT only, not from a user's HKCU\Software\Classes as
    // Windows does, so the schemes go there.
    wchar_t system_folder[MAX_PATH + 1];
    const UINT length = GetSystemDirectoryW(system_folder, MAX_PATH + 1);
    ASSERT_GT(length, 0u);
    const std::wstring wine_browser =
        (fs::path(std::wstring(system_folder, length)) / L"winebrowser.exe").wstring();
    ASSERT_TRUE(set_registry_text(HKEY_CLASSES_ROOT, L"tel", L"URL Protocol", L""));
    ASSERT_TRUE(set_registry_text(HKEY_CLASSES_ROOT, L"tel\\shell\\open\\command", nullptr,
                                  L"\"" + wine_browser + L"\" \"%1\""));
    // With no verb given, Windows starts the scheme's default verb; Wine 8 always starts "open"
    // (and nothing when a scheme has no "open"), so that is the verb registered here.
    const std::wstring scheme = kRecordedScheme;
    ASSERT_TRUE(set_registry_text(HKEY_CLASSES_ROOT, scheme, L"URL Protocol", L""));
    ASSERT_TRUE(set_registry_text(HKEY_CLASSES_ROOT, scheme + L"\\shell\\open\\command", nullptr,
                                  L"\"" + command_line_recorder().wstring() + L"\" \"%1\""));
  }
};

struct Opening {
  const char* name;
  std::string uri;
  std::string arrives;  // the argument the desktop's browser or mail program is started with

  friend void PrintTo(const Opening& row, std::ostream* out) { *out << row.name; }
};

class OpenThroughWineBrowserTest : public OpenWithDefaultHandlerTest,
                                   public ::testing::WithParamInterface<Opening> {};

TEST_P(OpenThroughWineBrowserTest, TheDesktopProgramGetsTheUrl) {
  const Opening& opening = GetParam();
  const Result<void> opened = open_with_default_handler(opening.uri);
  ASSERT_TRUE(opened.has_value()) << opened.error().message;
  EXPECT_EQ(wait_for_opened(opened_record_), opening.arrives + "\n.\n");
}

// winebrowser parses the URL and passes it on in its canonical form: it lower-cases the scheme
// and the host and percent-encodes spaces. Windows gives a scheme's handler the text unchanged;
// the rows marked so show Wine's form, and RecordedSchemeTest below shows the unchanged text.
INSTANTIATE_TEST_SUITE_P(
    Schemes, OpenThroughWineBrowserTest,
    ::testing::Values(Opening{"http", "http://example.com/help?topic=start#top",
                              "http://example.com/help?topic=start#top"},
                      Opening{"https", "https://example.com:8443/a/b?x=1&y=2",
                              "https://example.com:8443/a/b?x=1&y=2"},
                      Opening{"mailto", "mailto:support@example.com?subject=Sign-in",
                              "mailto:support@example.com?subject=Sign-in"},
                      Opening{"tel", "tel:+1-555-0100", "tel:+1-555-0100"},
                      // Wine's form; Windows passes "HTTPS://Example.COM/Docs?Q=A".
                      Opening{"upper_case_scheme", "HTTPS://Example.COM/Docs?Q=A",
                              "https://example.com/Docs?Q=A"},
                      // Wine's form; Windows passes "https://example.com/a b".
                      Opening{"space_in_path", "https://example.com/a b",
                              "https://example.com/a%20b"}),
    RowName());

class RecordedSchemeTest : public OpenWithDefaultHandlerTest,
                           public ::testing::WithParamInterface<std::wstring> {};

// The scheme's handler is `"record_command_line.exe" "%1"`, "%1" being the text as given.
TEST_P(RecordedSchemeTest, TheHandlerGetsTheTextUnchanged) {
  const std::wstring& uri = GetParam();
  const Result<void> opened = open_with_default_handler(to_utf8(uri));
  ASSERT_TRUE(opened.has_value()) << opened.error().message;
  EXPECT_EQ(to_utf8(wait_for_command_line(command_line_record_)),
            to_utf8(L"\"" + command_line_recorder().wstring() + L"\" \"" + uri + L"\""));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, RecordedSchemeTest,
    ::testing::Values(
        std::wstring(L"Pellucora-Shell-Execute-Test://Sign-In/Done?Code=AbC&State=x%20y"),
        std::wstring(L"pellucora-shell-execute-test:two words"),
        std::wstring(L"pellucora-shell-execute-test:caf\u00E9/\U0001F4DA"),
        std::wstring(L"pellucora-shell-execute-test:trailing blank ")));

struct Refusal {
  const char* name;
  std::string uri;
  std::vector<unsigned long> errors;  // the error numbers the message may carry

  friend void PrintTo(const Refusal& row, std::ostream* out) { *out << row.name; }
};

class RefusedOpeningTest : public OpenWithDefaultHandlerTest,
                           public ::testing::WithParamInterface<Refusal> {};

// The failure is the system's text for GetLastError(), with its number.
TEST_P(RefusedOpeningTest, FailsWithTheSystemsError) {
  const Result<void> opened = open_with_default_handler(GetParam().uri);
  ASSERT_FALSE(opened.has_value());
  const std::optional<unsigned long> code = os_error_of(opened.error().message);
  ASSERT_TRUE(code.has_value()) << opened.error().message;
  EXPECT_THAT(*code, AnyOfArray(GetParam().errors)) << opened.error().message;
  EXPECT_EQ(opened.error().message, windows_error_message(*code));
}

// Windows sets ERROR_NO_ASSOCIATION for a scheme without a handler and ERROR_FILE_NOT_FOUND for
// a name it cannot find. Wine 8 sets no error of its own: without a display its failed attempt to
// show the error box leaves ERROR_INVALID_WINDOW_HANDLE, and with one, once the box is closed,
// ERROR_SUCCESS ("The operation completed successfully. (os error 0)"). A text that starts with a
// blank is not trimmed: it is then taken for a file name, and no such file exists, where the
// trimmed text would open.
INSTANTIATE_TEST_SUITE_P(
    Texts, RefusedOpeningTest,
    ::testing::Values(Refusal{"no_handler",
                              "pellucora-no-handler-registered:x",
                              {ERROR_NO_ASSOCIATION, ERROR_INVALID_WINDOW_HANDLE, ERROR_SUCCESS}},
                      Refusal{"leading_blank",
                              " pellucora-shell-execute-test:x",
                              {ERROR_FILE_NOT_FOUND, ERROR_INVALID_WINDOW_HANDLE, ERROR_SUCCESS}}),
    RowName());

struct MissingInstaller {
  const char* name;
  std::wstring program;               // inside the case's folder
  std::vector<unsigned long> errors;  // the error numbers the message may carry

  friend void PrintTo(const MissingInstaller& row, std::ostream* out) { *out << row.name; }
};

class MissingInstallerTest : public ShellExecuteTest,
                             public ::testing::WithParamInterface<MissingInstaller> {};

// ShellExecuteW returns SE_ERR_FNF (2) for a missing file and, in Windows' documentation,
// SE_ERR_PNF (3) for a missing folder; Wine 8 returns 2 for both. Either number's message is
// the system's text for it.
TEST_P(MissingInstallerTest, FailsWithTheSystemsTextForTheError) {
  const Result<void> started =
      start_installer(to_utf8((folder_ / GetParam().program).wstring()), "/S /UPDATE");
  ASSERT_FALSE(started.has_value());
  std::vector<std::string> messages;
  for (unsigned long error : GetParam().errors) messages.push_back(windows_error_message(error));
  EXPECT_THAT(started.error().message, AnyOfArray(messages));
}

INSTANTIATE_TEST_SUITE_P(Programs, MissingInstallerTest,
                         ::testing::Values(
                             MissingInstaller{
                                 "no_such_file", L"no-such-installer.exe", {ERROR_FILE_NOT_FOUND}},
                             MissingInstaller{"no_such_folder",
                                              L"no-such-folder\\setup.exe",
                                              {ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND}}),
                         RowName());

struct InstallerStart {
  const char* name;
  std::string parameters;
  std::wstring command_line_after_program;

  friend void PrintTo(const InstallerStart& row, std::ostream* out) { *out << row.name; }
};

class StartInstallerTest : public ShellExecuteTest,
                           public ::testing::WithParamInterface<InstallerStart> {};

// The installer sits in a folder with a space in its name; the system quotes the program and
// puts the parameters after it as given.
TEST_P(StartInstallerTest, TheInstallerGetsTheCommandLine) {
  const fs::path installer = folder_ / L"update folder" / L"pellucora-setup.exe";
  fs::create_directories(installer.parent_path());
  fs::copy_file(command_line_recorder(), installer);
  const Result<void> started = start_installer(to_utf8(installer.wstring()), GetParam().parameters);
  ASSERT_TRUE(started.has_value()) << started.error().message;
  EXPECT_EQ(to_utf8(wait_for_command_line(command_line_record_)),
            to_utf8(L"\"" + installer.wstring() + L"\"" + GetParam().command_line_after_program));
}

INSTANTIATE_TEST_SUITE_P(
    Parameters, StartInstallerTest,
    ::testing::Values(InstallerStart{"none", "", L""},
                      InstallerStart{"nsis", "/P /UPDATE /R /ARGS \"--name=a b\" C:\\x\\",
                                     L" /P /UPDATE /R /ARGS \"--name=a b\" C:\\x\\"},
                      InstallerStart{
                          "msi",
                          "/i \"C:\\Users\\J\xC3\xBCrgen\\update.msi\" /passive /promptrestart "
                          "AUTOLAUNCHAPP=True LAUNCHAPPARGS=\"\"\"two words\"\"\"",
                          L" /i \"C:\\Users\\J\u00FCrgen\\update.msi\" /passive /promptrestart "
                          L"AUTOLAUNCHAPP=True LAUNCHAPPARGS=\"\"\"two words\"\"\""}),
    RowName());

}  // namespace
}  // namespace pellucora::platform::windows
