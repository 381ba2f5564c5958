/*
 * Tests write_files and read_file in a scratch folder. Under Existing::refuse, a batch of
 * OutputFile entries must leave nothing behind when any target already exists. Existing::replace
 * must overwrite with exactly the new content, and a read failure must name both the path and the
 * system's reason.
 */
#include "file_io.h"

#include <gtest/gtest.h>

#include <array>

#include "release_test_support.h"

namespace pellucora::release {
namespace {

using testing_support::Scratch;

TEST(WriteFiles, RefusingLeavesNeitherFileWhenTheSecondExists) {
  Scratch folder;
  folder.write("b", "kept");
  const std::array<OutputFile, 2> files{OutputFile{folder / "a", "new a", 0644},
                                        OutputFile{folder / "b", "new b", 0600}};
  // Only the second target exists, so passing shows every target is checked before "a" is created.
  auto written = write_files(files, Existing::refuse);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().message, "`" + folder / "b" + "` already exists; it is not overwritten");
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"b"});
  EXPECT_EQ(folder.read("b"), "kept");
}

TEST(WriteFiles, ReplacingPutsTheWholeNewContentInPlace) {
  Scratch folder;
  folder.write("a", "old content that is longer");
  const std::array<OutputFile, 1> files{OutputFile{folder / "a", "new", 0644}};
  ASSERT_TRUE(write_files(files, Existing::replace));
  // The old content is longer, so any leftover tail would show if the file were not truncated.
  EXPECT_EQ(folder.read("a"), "new");
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"a"});
}

TEST(ReadFile, NamesTheFileAndTheReason) {
  Scratch folder;
  auto read = read_file(folder / "none");
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().message,
            "cannot read `" + folder / "none" + "`: No such file or directory");
}

}  // namespace
}  // namespace pellucora::release
