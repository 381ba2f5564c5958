#include "platform/linux/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <chrono>
#include <cstring>
#include <optional>
#include <thread>

#include "platform/linux/main_loop_watch.h"
#include "platform/linux/runtime_dir.h"
#include "platform/linux/fd.h"

namespace pellucora::platform::linux_os {
namespace {

using Receiver = std::function<void(const shell::HandoffMessage&)>;
using Clock = std::chrono::steady_clock;

constexpr std::size_t header_size = 12;
// The answers: the message arrived; the token was kept, send the message.
constexpr char answer_received = 1;
constexpr char answer_go_on = 2;
// Far above any token a desktop hands out.
constexpr std::size_t max_token_size = 4096;
// Far above any command line; keeps a broken peer from growing our memory.
constexpr std::size_t max_payload_size = 64 * 1024 * 1024;
constexpr int endpoint_looks = 40;
constexpr auto endpoint_look_interval = std::chrono::milliseconds(25);
constexpr auto send_limit = std::chrono::milliseconds(10'000);

std::optional<sockaddr_un> socket_address(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string text = path.string();
  if (text.size() >= sizeof(address.sun_path)) return std::nullopt;
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return address;
}

std::string frame(std::uint64_t tag, const std::string& payload) {
  std::string bytes(header_size, '\0');
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<char>((tag >> (8 * i)) & 0xFF);
  auto length = static_cast<std::uint32_t>(payload.size());
  for (int i = 0; i < 4; ++i) bytes[8 + i] = static_cast<char>((length >> (8 * i)) & 0xFF);
  bytes += payload;
  return bytes;
}

std::uint64_t read_little_endian(const std::string& bytes, std::size_t at, int width) {
  std::uint64_t value = 0;
  for (int i = width - 1; i >= 0; --i) {
    value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  }
  return value;
}

// One accepted connection, read without blocking the main loop.
struct Connection {
  UniqueFd fd;
  std::string received;
  std::shared_ptr<Receiver> receiver;
  std::string activation_token;
};

void answer(int fd, char value) { [[maybe_unused]] ssize_t written = ::write(fd, &value, 1); }

gboolean on_connection_readable(gint fd, GIOCondition, gpointer data) {
  auto* connection = static_cast<Connection*>(data);
  char buffer[65536];
  for (;;) {
    ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count > 0) {
      connection->received.append(buffer, static_cast<std::size_t>(count));
      if (connection->received.size() > header_size + max_payload_size) break;
      continue;
    }
    if (count < 0 && errno == EINTR) continue;
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    break;  // end of stream or error: decide with what arrived
  }

  std::string& bytes = connection->received;
  while (bytes.size() >= header_size) {
    std::size_t length = read_little_endian(bytes, 8, 4);
    std::uint64_t tag = read_little_endian(bytes, 0, 8);
    if (length > max_payload_size || (tag == activation_token_tag && length > max_token_size)) {
      delete connection;
      return G_SOURCE_REMOVE;
    }
    if (bytes.size() < header_size + length) break;
    std::string payload = bytes.substr(header_size, length);
    bytes.erase(0, header_size + length);
    if (tag == activation_token_tag) {
      connection->activation_token = std::move(payload);
      answer(fd, answer_go_on);
      continue;
    }
    shell::HandoffMessage message{tag, std::move(payload), std::move(connection->activation_token)};
    std::shared_ptr<Receiver> receiver = connection->receiver;
    // The later launch waits for its message to arrive, not for what this copy makes of it.
    answer(fd, answer_received);
    delete connection;
    (*receiver)(message);
    return G_SOURCE_REMOVE;
  }
  // Wait for more unless the peer has gone.
  char probe;
  ssize_t peeked = ::recv(fd, &probe, 1, MSG_PEEK | MSG_DONTWAIT);
  if (peeked == 0 || (peeked < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
    delete connection;
    return G_SOURCE_REMOVE;
  }
  return G_SOURCE_CONTINUE;
}

class UnixSocketClaim final : public shell::InstanceClaim {
 public:
  UnixSocketClaim(UniqueFd lock, UniqueFd listener, std::filesystem::path socket_path,
                  Receiver receiver)
      : lock_(std::move(lock)),
        listener_(std::move(listener)),
        socket_path_(std::move(socket_path)),
        receiver_(std::make_shared<Receiver>(std::move(receiver))) {
    if (listener_) {
      source_ = add_fd_watch(listener_.get(), G_IO_IN, &UnixSocketClaim::on_connection, this);
    }
  }

  ~UnixSocketClaim() override {
    remove_watch(source_);
    if (listener_) ::unlink(socket_path_.c_str());
  }

 private:
  static gboolean on_connection(gint listener, GIOCondition, gpointer data) {
    auto* self = static_cast<UnixSocketClaim*>(data);
    for (;;) {
      int fd = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) {
        if (errno == EINTR) continue;
        break;
      }
      UniqueFd accepted(fd);
      ucred peer{};
      socklen_t size = sizeof peer;
      // The endpoint is per user: another user's connection is closed unread.
      if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != getuid()) {
        continue;
      }
      auto* connection = new Connection{std::move(accepted), {}, self->receiver_, {}};
      add_fd_watch(connection->fd.get(), static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                   on_connection_readable, connection);
    }
    return G_SOURCE_CONTINUE;
  }

  UniqueFd lock_;
  UniqueFd listener_;
  std::filesystem::path socket_path_;
  std::shared_ptr<Receiver> receiver_;
  guint source_ = 0;
};

// Holds nothing: the first copy runs on when the instance cannot be claimed
// for a reason other than another copy holding it.
class EmptyClaim final : public shell::InstanceClaim {};

UniqueFd listen_on(const std::filesystem::path& path) {
  auto address = socket_address(path);
  if (!address) return {};
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!fd) return {};
  // A socket file left by a copy that crashed; we hold the lock, so it is stale.
  ::unlink(path.c_str());
  if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0 ||
      ::listen(fd.get(), SOMAXCONN) != 0) {
    return {};
  }
  return fd;
}

int remaining_ms(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

bool wait_for(int fd, short events, Clock::time_point deadline) {
  pollfd entry{fd, events, 0};
  for (;;) {
    int ready = ::poll(&entry, 1, remaining_ms(deadline));
    if (ready < 0 && errno == EINTR) continue;
    return ready > 0;
  }
}

}  // namespace

std::unique_ptr<shell::InstanceClaim> claim_single_instance(const std::string& app_id,
                                                            Receiver receiver) {
  auto dir = runtime_dir();
  if (!dir) return std::make_unique<EmptyClaim>();
  std::filesystem::path lock_path = *dir / (app_id + "-sim");
  UniqueFd lock(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!lock) return std::make_unique<EmptyClaim>();
  if (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) return nullptr;
    return std::make_unique<EmptyClaim>();
  }
  std::filesystem::path socket_path = *dir / (app_id + "-sic");
  UniqueFd listener = listen_on(socket_path);
  return std::make_unique<UnixSocketClaim>(std::move(lock), std::move(listener),
                                           std::move(socket_path), std::move(receiver));
}

namespace {

// Connects to the endpoint, looking for it 40 times, 25 ms apart.
UniqueFd connect_to(const sockaddr_un& address) {
  for (int look = 0; look < endpoint_looks; ++look) {
    UniqueFd candidate(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (candidate && ::connect(candidate.get(), reinterpret_cast<const sockaddr*>(&address),
                               sizeof address) == 0) {
      return candidate;
    }
    std::this_thread::sleep_for(endpoint_look_interval);
  }
  return {};
}

// Sends one framed message and returns the receiver's answer byte; nothing when the
// connection failed or the deadline passed first.
std::optional<char> exchange(int fd, std::uint64_t tag, const std::string& payload,
                             Clock::time_point deadline) {
  std::string bytes = frame(tag, payload);
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    if (!wait_for(fd, POLLOUT, deadline)) return std::nullopt;
    ssize_t count = ::send(fd, bytes.data() + sent, bytes.size() - sent,
                           MSG_NOSIGNAL | MSG_DONTWAIT);
    if (count < 0) {
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
      return std::nullopt;
    }
    sent += static_cast<std::size_t>(count);
  }
  if (!wait_for(fd, POLLIN, deadline)) return std::nullopt;
  char reply;
  if (::recv(fd, &reply, 1, 0) != 1) return std::nullopt;
  return reply;
}

}  // namespace

void send_to_running_instance(const std::string& app_id, const shell::HandoffMessage& message) {
  auto dir = runtime_dir();
  if (!dir) return;
  auto address = socket_address(*dir / (app_id + "-sic"));
  if (!address) return;

  UniqueFd fd = connect_to(*address);
  if (!fd) return;
  Clock::time_point deadline = Clock::now() + send_limit;
  if (!message.activation_token.empty() &&
      exchange(fd.get(), activation_token_tag, message.activation_token, deadline) !=
          answer_go_on) {
    // An older copy has ignored the token and closed the connection.
    fd = connect_to(*address);
    if (!fd) return;
  }
  (void)exchange(fd.get(), message.tag, message.payload, deadline);
}

std::string activation_token_from_environment() {
  for (const char* name : {"XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"}) {
    const char* value = std::getenv(name);
    if (value && *value) return value;
  }
  return {};
}

}  // namespace pellucora::platform::linux_os
