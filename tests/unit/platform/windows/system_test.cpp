#include "shell/system.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/windows/wide_text.h"

namespace pellucora::shell::system {
namespace {

namespace fs = std::filesystem;
using platform::windows::to_utf8;

class WindowsSystem : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / (L"pellucora system \u00E9t\u00E9 " +
                                           std::to_wstring(GetCurrentProcessId()));
    fs::create_directories(folder_);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  fs::path folder_;
};

TEST_F(WindowsSystem, DataFolderIsTheUsersLocalAppData) {
  const char* local_app_data = std::getenv("LOCALAPPDATA");
  ASSERT_NE(local_app_data, nullptr);
  EXPECT_EQ(user_folders().data, fs::path(local_app_data));
  EXPECT_TRUE(user_folders().temporary.is_absolute());
}

TEST_F(WindowsSystem, WorkingDirectoryIsUtf8) {
  const fs::path before = fs::current_path();
  ASSERT_TRUE(SetCurrentDirectoryW(folder_.c_str()));
  const std::string directory = working_directory();
  SetCurrentDirectoryW(before.c_str());
  EXPECT_EQ(directory, to_utf8(folder_.wstring()));
}

TEST_F(WindowsSystem, PrivateDirectoryIsMadeOnceAndATakenNameSaysSo) {
  const fs::path made = folder_ / "private";
  EXPECT_FALSE(create_private_directory(made));
  EXPECT_TRUE(fs::is_directory(made));
  EXPECT_EQ(create_private_directory(made), std::errc::file_exists);
  const std::error_code missing_parent = create_private_directory(folder_ / "no" / "such");
  ASSERT_TRUE(missing_parent);
  EXPECT_TRUE(os_error_message(missing_parent).ends_with(" (os error 3)"))
      << os_error_message(missing_parent);
}

TEST_F(WindowsSystem, NewFilesAreNeverOverwrittenUnlessAsked) {
  const fs::path path = folder_ / "package.msi";
  {
    auto file = create_file(path, FileCreation::new_only);
    ASSERT_TRUE(file) << file.error().message;
    std::fputs("first", file->get());
  }
  auto again = create_file(path, FileCreation::new_only);
  ASSERT_FALSE(again);
  EXPECT_TRUE(again.error().message.ends_with(" (os error 80)")) << again.error().message;
  {
    auto replaced = create_file(path, FileCreation::replace);
    ASSERT_TRUE(replaced) << replaced.error().message;
    std::fputs("second\n", replaced->get());
  }
  std::ifstream in(path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "second\n");
}

TEST(WindowsErrorText, IsTheSystemsTextAndTheNumber) {
  const std::string message = os_error_message(std::error_code(ERROR_ACCESS_DENIED, std::system_category()));
  EXPECT_TRUE(message.ends_with(" (os error 5)")) << message;
  EXPECT_GT(message.size(), std::string(" (os error 5)").size());
  EXPECT_EQ(message.find('\n'), std::string::npos);
}

}  // namespace
}  // namespace pellucora::shell::system
