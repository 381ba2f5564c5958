#include "platform/linux/curl/body_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>

namespace pellucora::platform::linux_os {
namespace {

constexpr std::size_t kNoLimit = std::numeric_limits<std::size_t>::max();

std::string pattern(std::size_t size, char seed) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(seed + i % 97);
  return bytes;
}

TEST(AppendToBody, KeepsEveryByteInOrderAcrossGrowth) {
  std::string body;
  std::string expected;
  // Small pieces first, then pieces that take the body past the huge-page size.
  for (std::size_t piece : {1u, 15u, 16u, 1000u, 16384u, 3u << 20, 7u << 20, 5u}) {
    const std::string bytes = pattern(piece, static_cast<char>(piece % 31));
    append_to_body(body, bytes, 0, kNoLimit);
    expected += bytes;
  }
  EXPECT_EQ(body, expected);
}

TEST(AppendToBody, AnnouncedSizeIsReservedOnceAndTheBufferStaysPut) {
  constexpr std::size_t kAnnounced = 12u << 20;
  std::string body;
  append_to_body(body, pattern(16384, 'a'), kAnnounced, kNoLimit);
  EXPECT_GE(body.capacity(), kAnnounced);
  const char* first = body.data();
  while (body.size() + 16384 <= kAnnounced) append_to_body(body, pattern(16384, 'b'), kAnnounced, kNoLimit);
  EXPECT_EQ(body.data(), first) << "no reallocation up to the announced size";
  EXPECT_EQ(body.substr(0, 16384), pattern(16384, 'a'));
}

TEST(AppendToBody, BodyLongerThanAnnouncedStillArrivesWhole) {
  std::string body;
  append_to_body(body, "0123", 2, kNoLimit);
  append_to_body(body, "4567", 2, kNoLimit);
  EXPECT_EQ(body, "01234567");
}

// A body filled up to its limit never reserves beyond it, whatever the doubling or the announced
// length would ask for, so its peak stays under twice the limit.
TEST(AppendToBody, CapacityNeverPassesTheLimit) {
  constexpr std::size_t kLimit = (5u << 20) + 123;
  for (std::size_t announced : {std::size_t{0}, std::size_t{1} << 30}) {
    std::string body;
    std::string expected;
    while (body.size() < kLimit) {
      const std::string bytes = pattern(std::min<std::size_t>(100000, kLimit - body.size()), 'c');
      append_to_body(body, bytes, announced, kLimit);
      expected += bytes;
      ASSERT_LE(body.capacity(), kLimit) << "announced " << announced;
    }
    EXPECT_EQ(body, expected);
  }
}

}  // namespace
}  // namespace pellucora::platform::linux_os
