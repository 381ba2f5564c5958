#include "platform/linux/single_instance.h"

#include <glib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <thread>
#include <vector>

#include "deeplink/handoff_codec.h"

namespace pellucora::platform::linux_os {
namespace {

constexpr const char* app_id = "test.handoff";
constexpr auto limit = std::chrono::seconds(10);

struct Frame {
  std::uint64_t tag = 0;
  std::string payload;
};

std::string framed(const Frame& frame) {
  std::string bytes(12, '\0');
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<char>((frame.tag >> (8 * i)) & 0xFF);
  for (int i = 0; i < 4; ++i) bytes[8 + i] = static_cast<char>((frame.payload.size() >> (8 * i)) & 0xFF);
  return bytes + frame.payload;
}

bool read_exactly(int fd, std::string& out, std::size_t size) {
  out.resize(size);
  for (std::size_t got = 0; got < size;) {
    ssize_t count = ::read(fd, out.data() + got, size - got);
    if (count <= 0) return false;
    got += static_cast<std::size_t>(count);
  }
  return true;
}

std::optional<Frame> read_frame(int fd) {
  std::string header;
  if (!read_exactly(fd, header, 12)) return std::nullopt;
  Frame frame;
  std::uint32_t length = 0;
  for (int i = 7; i >= 0; --i) frame.tag = (frame.tag << 8) | static_cast<unsigned char>(header[i]);
  for (int i = 11; i >= 8; --i) length = (length << 8) | static_cast<unsigned char>(header[i]);
  if (!read_exactly(fd, frame.payload, length)) return std::nullopt;
  return frame;
}

// A private runtime folder for the endpoint of each case.
class Handoff : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/pellucora-handoff-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder_ = pattern;
    ::setenv("XDG_RUNTIME_DIR", pattern, 1);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::string endpoint() const { return (folder_ / (std::string(app_id) + "-sic")).string(); }

  int connect_raw() const {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, endpoint().c_str());
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      ::close(fd);
      return -1;
    }
    return fd;
  }

  // Runs the main loop (where the running copy serves the endpoint) until `done`.
  template <class Done>
  void serve_until(Done done) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      g_main_context_iteration(nullptr, FALSE);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  std::filesystem::path folder_;
};

const std::string payload = deeplink::encode_handoff("/work", {"/app", "pellucora://auth?u=x"});

TEST_F(Handoff, ALaterLaunchHandsItsTokenOverWithItsMessage) {
  std::vector<shell::HandoffMessage> received;
  auto claim = claim_single_instance(app_id, [&](const shell::HandoffMessage& message) {
    received.push_back(message);
  });
  ASSERT_NE(claim, nullptr);
  std::thread later([] {
    send_to_running_instance(app_id, {deeplink::handoff_tag, payload, "launcher-1-host_TIME42"});
  });
  serve_until([&] { return !received.empty(); });
  later.join();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].tag, deeplink::handoff_tag);
  EXPECT_EQ(received[0].payload, payload);
  EXPECT_EQ(received[0].activation_token, "launcher-1-host_TIME42");
}

TEST_F(Handoff, AnOlderLaunchWithoutTokenIsServedAsBefore) {
  std::vector<shell::HandoffMessage> received;
  auto claim = claim_single_instance(app_id, [&](const shell::HandoffMessage& message) {
    received.push_back(message);
  });
  ASSERT_NE(claim, nullptr);
  std::optional<char> answer;
  std::thread older([&] {
    int fd = connect_raw();
    if (fd < 0) return;
    std::string bytes = framed({deeplink::handoff_tag, payload});
    if (::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size())) {
      char reply;
      if (::read(fd, &reply, 1) == 1) answer = reply;
    }
    ::close(fd);
  });
  serve_until([&] { return !received.empty(); });
  older.join();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].payload, payload);
  EXPECT_EQ(received[0].activation_token, "");
  EXPECT_EQ(answer, 1) << "the answer an older launch waits for";
}

TEST_F(Handoff, AnOlderRunningCopyIgnoresTheTokenAndStillGetsTheMessage) {
  // The running copy of the previous version: it answers every complete frame with 1 and closes
  // the connection, acting only on the tags it knows.
  int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, endpoint().c_str());
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 4), 0);
  std::vector<Frame> frames;
  std::thread older([&] {
    for (int connection = 0; connection < 2; ++connection) {
      int fd = ::accept(listener, nullptr, nullptr);
      if (fd < 0) return;
      if (auto frame = read_frame(fd)) frames.push_back(*frame);
      char handled = 1;
      [[maybe_unused]] ssize_t written = ::write(fd, &handled, 1);
      ::close(fd);
    }
  });
  send_to_running_instance(app_id, {deeplink::handoff_tag, payload, "token"});
  older.join();
  ::close(listener);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].tag, activation_token_tag);
  EXPECT_FALSE(deeplink::decode_handoff(frames[0].tag, frames[0].payload))
      << "a tag the older copy ignores";
  EXPECT_EQ(frames[1].tag, deeplink::handoff_tag);
  EXPECT_EQ(frames[1].payload, payload);
}

}  // namespace
}  // namespace pellucora::platform::linux_os
