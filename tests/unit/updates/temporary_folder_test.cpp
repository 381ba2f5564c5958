#include "updates/install/temporary_folder.h"

#include <gtest/gtest.h>
#include <regex>
#include <set>

#include "test_support.h"

namespace pellucora::updates {
namespace {

using testing_support::expect_only_owner_may_enter;
using testing_support::ScratchFolder;

TEST(TemporaryFolder, PrivateUniqueAndRemovedUnlessKept) {
  ScratchFolder parent;
  std::set<std::string> names;
  for (int i = 0; i < 50; ++i) {
    auto folder = TemporaryFolder::create(parent.path(), "P Core-1.0.0-updater-");
    ASSERT_TRUE(folder) << folder.error().message;
    std::string name = folder->path().filename().string();
    EXPECT_TRUE(std::regex_match(name, std::regex("P Core-1\\.0\\.0-updater-[A-Za-z0-9]{6}")))
        << name;
    expect_only_owner_may_enter(folder->path());
    names.insert(name);
    folder->keep();
  }
  EXPECT_EQ(names.size(), 50u);
  EXPECT_EQ(parent.entries().size(), 50u);
}

TEST(TemporaryFolder, RemovedWithItsContent) {
  ScratchFolder parent;
  {
    auto folder = TemporaryFolder::create(parent.path(), "x-");
    ASSERT_TRUE(folder);
    std::filesystem::create_directories(folder->path() / "a/b");
    testing_support::write_file(folder->path() / "a/b/c", "c");
  }
  EXPECT_TRUE(parent.entries().empty());
}

TEST(TemporaryFolder, RemovalDoesNotFollowALinkPutInItsPlace) {
  ScratchFolder parent;
  ScratchFolder elsewhere;
  testing_support::write_file(elsewhere.path() / "keep", "k");
  {
    auto folder = TemporaryFolder::create(parent.path(), "x-");
    ASSERT_TRUE(folder);
    std::filesystem::remove(folder->path());
    std::error_code error;
    std::filesystem::create_directory_symlink(elsewhere.path(), folder->path(), error);
    if (error) GTEST_SKIP() << "this system makes no symbolic links here: " << error.message();
  }
  EXPECT_TRUE(std::filesystem::exists(elsewhere.path() / "keep"));
}

TEST(TemporaryFolder, MissingParentGivesTheSystemMessage) {
  auto folder = TemporaryFolder::create("/nonexistent-pellucora-parent", "x-");
  ASSERT_FALSE(folder);
#ifdef _WIN32
  EXPECT_TRUE(folder.error().message.ends_with(" (os error 3)")) << folder.error().message;
#else
  EXPECT_EQ(folder.error().message, "No such file or directory (os error 2)");
#endif
}

}  // namespace
}  // namespace pellucora::updates
