#include "platform/windows/single_instance.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "deeplink/handoff_codec.h"
#include "platform/windows/command_line.h"
#include "platform/windows/process_info.h"
#include "platform/windows/wide_text.h"

namespace pellucora::platform::windows {
namespace {

// A name of this test run's own, so that nothing else on the machine answers.
std::string unique_app_id(const char* name) {
  return std::string("com.pellucora.test.") + name + "." + std::to_string(GetCurrentProcessId());
}

class SingleInstance : public testing::Test {
 protected:
  std::unique_ptr<shell::InstanceClaim> claim(const std::string& app_id) {
    return claim_single_instance(app_id, [this](const shell::HandoffMessage& message) {
      received_.push_back(message);
    });
  }

  // Starts the later launch beside this test with `arguments` after its program path, in
  // `directory`, and serves the handoff window until it ends; returns its exit status.
  DWORD run_later_launch(const std::string& app_id, const std::vector<std::wstring>& arguments,
                         const std::filesystem::path& directory) {
    const std::filesystem::path sender = read_executable_path()->parent_path() / L"handoff_sender.exe";
    sender_path_ = sender.wstring();
    std::vector<std::wstring> line = {sender_path_};
    line.insert(line.end(), arguments.begin(), arguments.end());
    std::wstring command_line = join_command_line(line);
    SetEnvironmentVariableW(L"PELLUCORA_TEST_APP_ID", to_wide(app_id).c_str());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    EXPECT_TRUE(CreateProcessW(sender.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0,
                               nullptr, directory.c_str(), &startup, &process));
    if (process.hProcess == nullptr) return ~DWORD{0};
    CloseHandle(process.hThread);
    // The handoff window's messages arrive through this thread's queue, as in the program's loop.
    while (MsgWaitForMultipleObjects(1, &process.hProcess, FALSE, 30'000, QS_ALLINPUT) ==
           WAIT_OBJECT_0 + 1) {
      MSG message;
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    }
    DWORD status = ~DWORD{0};
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hProcess);
    return status;
  }

  std::vector<shell::HandoffMessage> received_;
  std::wstring sender_path_;
};

TEST_F(SingleInstance, ALaterLaunchHandsItsDirectoryAndWholeCommandLineToTheFirstCopy) {
  const std::string app_id = unique_app_id("handoff");
  auto first = claim(app_id);
  ASSERT_NE(first, nullptr);
  // The later launch starts in a folder whose name needs more than ASCII.
  const std::filesystem::path directory =
      std::filesystem::temp_directory_path() / (L"handoff \u00E9t\u00E9 " + std::to_wstring(GetCurrentProcessId()));
  std::filesystem::create_directories(directory);

  const DWORD status = run_later_launch(
      app_id, {L"--option", L"pellucora://auth?token=a b&next=\u00FCber-\U0001F511", L""},
      directory);

  EXPECT_EQ(status, 0u);
  ASSERT_EQ(received_.size(), 1u);
  EXPECT_EQ(received_[0].tag, deeplink::handoff_tag);
  auto launch = deeplink::decode_handoff(received_[0].tag, received_[0].payload);
  ASSERT_TRUE(launch);
  EXPECT_EQ(launch->working_directory, to_utf8(directory.wstring()));
  EXPECT_EQ(launch->arguments,
            (std::vector<std::string>{to_utf8(sender_path_), "--option",
                                      "pellucora://auth?token=a b&next=\xC3\xBC" "ber-\xF0\x9F\x94\x91",
                                      ""}));
  std::filesystem::remove(directory);
}

TEST_F(SingleInstance, ALaterLaunchWithNoFirstCopyGivesUpAndEndsWithZero) {
  const DWORD status = run_later_launch(unique_app_id("nobody"), {L"pellucora://auth"},
                                        std::filesystem::temp_directory_path());
  EXPECT_EQ(status, 0u);
  EXPECT_TRUE(received_.empty());
}

TEST_F(SingleInstance, TheClaimIsPerApplicationAndFreedWithIt) {
  const std::string one = unique_app_id("one");
  auto first = claim(one);
  ASSERT_NE(first, nullptr);
  EXPECT_NE(claim(unique_app_id("two")), nullptr);
  first.reset();
  auto again = claim(one);
  EXPECT_NE(again, nullptr);
  // A refused claim keeps its handle on the name until the process ends, like a later launch.
  EXPECT_EQ(claim(one), nullptr);
}

TEST_F(SingleInstance, EveryTagAndEveryPayloadByteReachTheReceiver) {
  const std::string app_id = unique_app_id("tags");
  auto first = claim(app_id);
  ASSERT_NE(first, nullptr);
  const std::string legacy("C:\\work|C:\\p.exe|pellucora://x\0rest", 36);
  send_to_running_instance(app_id, {deeplink::legacy_handoff_tag, legacy, {}});
  send_to_running_instance(app_id, {7, "ignored", {}});
  send_to_running_instance(app_id, {deeplink::handoff_tag, "", {}});
  ASSERT_EQ(received_.size(), 3u);
  EXPECT_EQ(received_[0].tag, deeplink::legacy_handoff_tag);
  EXPECT_EQ(received_[0].payload, legacy);
  EXPECT_EQ(received_[1].tag, 7u);
  EXPECT_EQ(received_[2].payload, "");
}

}  // namespace
}  // namespace pellucora::platform::windows
