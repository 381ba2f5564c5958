#include "platform/linux/curl/body_buffer.h"

#include <gtest/gtest.h>

#include <string>

namespace pellucora::platform::linux_os {
namespace {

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
    append_to_body(body, bytes, 0);
    expected += bytes;
  }
  EXPECT_EQ(body, expected);
}

TEST(AppendToBody, AnnouncedSizeIsReservedOnceAndTheBufferStaysPut) {
  constexpr std::size_t kAnnounced = 12u << 20;
  std::string body;
  append_to_body(body, pattern(16384, 'a'), kAnnounced);
  EXPECT_GE(body.capacity(), kAnnounced);
  const char* first = body.data();
  while (body.size() + 16384 <= kAnnounced) append_to_body(body, pattern(16384, 'b'), kAnnounced);
  EXPECT_EQ(body.data(), first) << "no reallocation up to the announced size";
  EXPECT_EQ(body.substr(0, 16384), pattern(16384, 'a'));
}

TEST(AppendToBody, BodyLongerThanAnnouncedStillArrivesWhole) {
  std::string body;
  append_to_body(body, "0123", 2);
  append_to_body(body, "4567", 2);
  EXPECT_EQ(body, "01234567");
}

}  // namespace
}  // namespace pellucora::platform::linux_os
