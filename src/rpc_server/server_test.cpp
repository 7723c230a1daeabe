#include "rpc_server/server.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <errno.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <future>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "rpc/framing.h"
#include "rpc/protocol.h"
#include "testing/temp_dir.h"
#include "util/fd.h"

namespace {

using namespace std::chrono_literals;

std::string frame(std::string_view body) {
  const auto n = static_cast<std::uint32_t>(body.size());
  std::string out = {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
                     static_cast<char>(n)};
  out += body;
  return out;
}

const std::string kInvalid(rpc::kInvalidRequestReply);

// A listener on a socket in a temporary directory, as open_rpc_socket makes.
lib::RpcListener listen_at(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, SOMAXCONN) != 0)
    std::abort();
  return lib::RpcListener(fd, path);
}

util::Fd connect_to(const std::string& path) {
  util::Fd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  if (connect(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return util::Fd();
  // No test may hang on a server that never answers.
  timeval limit{20, 0};
  setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  return fd;
}

void send_bytes(const util::Fd& fd, const std::string& bytes) {
  ASSERT_TRUE(rpc::write_all(fd.get(), bytes.data(), bytes.size()));
}

// The reply frame's body; none when the server closed without one.
std::optional<std::string> reply(const util::Fd& fd) {
  auto body = rpc::read_frame(fd.get(), rpc::kMaxReplyBytes);
  if (!body) return std::nullopt;
  return *body;
}

// The end of the stream, or a reset when the server closed with bytes of
// ours unread.
bool closed_by_server(const util::Fd& fd) {
  char byte;
  const ssize_t n = read(fd.get(), &byte, 1);
  return n == 0 || (n < 0 && errno == ECONNRESET);
}

class RpcServerTest : public ::testing::Test {
 protected:
  void start(lib::RpcAnswer answer, lib::RpcServerOptions options) {
    server = std::make_unique<lib::RpcServer>(listen_at(path), std::move(answer), options);
  }

  // One worker that echoes, except that "slow" says it runs (`running`) and
  // then waits for `release`.
  void start_with_a_slow_request() {
    start(
        [this](std::string_view body) {
          if (body == "slow") {
            running.set_value();
            released.wait();
          }
          return std::string(body);
        },
        {.workers = 1});
  }
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<void> running;

  testing_support::TempDir dir;
  std::string path = dir.file("s.sock");
  std::unique_ptr<lib::RpcServer> server;
};

std::string echo(std::string_view body) { return "echo:" + std::string(body); }

TEST_F(RpcServerTest, AnswersOneRequestPerConnection) {
  start(echo, {});
  auto c = connect_to(path);
  // Bytes after the first frame are never read.
  send_bytes(c, frame("one") + frame("two"));
  EXPECT_EQ(reply(c), "echo:one");
  EXPECT_TRUE(closed_by_server(c));

  const std::string unreadable[] = {std::string("\0\0\0\0", 4), std::string("\x00\x10\x00\x01", 4)};
  for (const auto& bytes : unreadable) {
    auto bad = connect_to(path);
    send_bytes(bad, bytes);
    EXPECT_EQ(reply(bad), kInvalid);
  }
}

// The deadline covers the whole request: a peer that says nothing, or one
// that trickles its request slower than the deadline, gets the fixed reply
// when it passes.
TEST_F(RpcServerTest, IncompleteRequestsGetTheFixedReplyAtTheirDeadline) {
  start(echo, {.connection_timeout = 150ms});
  struct Case {
    const char* name;
    std::string sent;
  };
  const Case cases[] = {{"silent", ""},
                        {"prefix only", std::string("\0\0\0\x05", 4)},
                        {"half a body", frame("hello").substr(0, 6)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Measured from before the connect: the server's deadline runs from its
    // accept, which a busy machine may let happen before this thread reads
    // the clock again.
    const auto start = std::chrono::steady_clock::now();
    auto fd = connect_to(path);
    if (!c.sent.empty()) send_bytes(fd, c.sent);
    EXPECT_EQ(reply(fd), kInvalid);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 140ms);
    EXPECT_TRUE(closed_by_server(fd));
  }
}

TEST_F(RpcServerTest, IdleAndTricklingPeersHoldNoWorker) {
  start(echo, {.connection_timeout = 10min, .workers = 1});
  std::vector<util::Fd> idle;
  for (int i = 0; i < 200; ++i) idle.push_back(connect_to(path));
  for (int i = 0; i < 20; ++i) {
    idle.push_back(connect_to(path));
    send_bytes(idle.back(), frame("slow").substr(0, 1 + i % 6));
  }
  for (int i = 0; i < 3; ++i) {
    auto c = connect_to(path);
    send_bytes(c, frame("status"));
    EXPECT_EQ(reply(c), "echo:status");
  }
}

TEST_F(RpcServerTest, PastTheLimitTheOldestIdlePeersMakeRoom) {
  start(
      [this](std::string_view body) {
        if (body == "slow") {
          running.set_value();
          released.wait();
        }
        return "echo:" + std::string(body);
      },
      {.connection_timeout = 10min, .workers = 2, .max_connections = 8});
  // A request that runs is never closed to make room.
  auto busy = connect_to(path);
  send_bytes(busy, frame("slow"));
  running.get_future().wait();
  std::vector<util::Fd> idle;
  for (int i = 0; i < 12; ++i) idle.push_back(connect_to(path));
  auto c = connect_to(path);
  send_bytes(c, frame("status"));
  EXPECT_EQ(reply(c), "echo:status");
  // Eight at once: the running one, the request and the six newest idle.
  for (std::size_t i = 0; i < idle.size(); ++i) {
    if (i < 6) {
      EXPECT_TRUE(closed_by_server(idle[i])) << i;
    } else {
      char byte;
      EXPECT_EQ(recv(idle[i].get(), &byte, 1, MSG_DONTWAIT), -1) << i;
      EXPECT_EQ(errno, EAGAIN) << i;
    }
  }
  release.set_value();
  EXPECT_EQ(reply(busy), "echo:slow");
}

TEST_F(RpcServerTest, LargeRepliesLeaveAsThePeerTakesThem) {
  const std::string big(8 << 20, 'x');
  start([&](std::string_view body) { return body == "big" ? big : std::string(body); }, {.workers = 1});
  auto slow = connect_to(path);
  send_bytes(slow, frame("big"));
  // While the large reply waits for its reader, others are served.
  auto quick = connect_to(path);
  send_bytes(quick, frame("small"));
  EXPECT_EQ(reply(quick), "small");
  EXPECT_EQ(reply(slow), big);
}

// A worker sends its reply itself; a peer that left before it was ready
// costs nothing but its connection.
TEST_F(RpcServerTest, APeerGoneBeforeItsReplyLeavesTheServerAnswering) {
  start_with_a_slow_request();
  {
    auto gone = connect_to(path);
    send_bytes(gone, frame("slow"));
    running.get_future().wait();
  }
  release.set_value();
  for (int i = 0; i < 3; ++i) {
    auto c = connect_to(path);
    send_bytes(c, frame("next"));
    EXPECT_EQ(reply(c), "next");
    EXPECT_TRUE(closed_by_server(c));
  }
}

TEST_F(RpcServerTest, AFailingAnswerClosesWithoutReply) {
  start([](std::string_view) -> std::string { throw std::runtime_error("store gone"); }, {});
  testing::internal::CaptureStderr();
  auto c = connect_to(path);
  send_bytes(c, frame("x"));
  EXPECT_EQ(reply(c), std::nullopt);
  server.reset();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "kelo endpoint: connection failed: store gone\n");
}

// Shutdown: requests that run finish and are answered; those still waiting
// for a worker and those still being read are closed without a reply; the
// socket file stays for the next start to replace.
TEST_F(RpcServerTest, StopAnswersRunningRequestsAndClosesTheRest) {
  start_with_a_slow_request();
  auto in_flight = connect_to(path);
  send_bytes(in_flight, frame("slow"));
  running.get_future().wait();
  auto queued = connect_to(path);
  send_bytes(queued, frame("queued"));
  auto reading = connect_to(path);
  send_bytes(reading, std::string("\0\0", 2));

  std::thread stopper([&] { server->stop(); });
  EXPECT_TRUE(closed_by_server(reading));
  EXPECT_TRUE(closed_by_server(queued));
  release.set_value();
  stopper.join();
  EXPECT_EQ(reply(in_flight), "slow");
  EXPECT_FALSE(connect_to(path));
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0);
}

}  // namespace
