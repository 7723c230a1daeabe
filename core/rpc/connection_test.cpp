/*
 * Runs the server side of a connection over a socket pair and compares the exact bytes it writes
 * back. A test frames a body, serve_bytes feeds it from a second thread while serve_connection
 * runs on the calling one, and what is read until the end of the stream is checked against another
 * frame.
 */
#include "rpc/connection.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "rpc/framing.h"

namespace {

std::string frame(std::string_view body) {
  // The length goes out in four bytes, highest first: a body of 16 bytes starts with 00 00 00 10.
  const auto n = static_cast<std::uint32_t>(body.size());
  std::string out = {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
                     static_cast<char>(n)};
  out += body;
  return out;
}

// Sends `bytes` (then closes the sending side), serves the other end and
// answers everything the server wrote back.
std::string serve_bytes(const std::string& bytes, const rpc::RequestHandler& handle) {
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) std::abort();
  // Writing on a second thread keeps a request larger than the socket's buffer from blocking
  // before the server starts to read.
  std::thread writer([&] {
    (void)rpc::write_all(fds[0], bytes.data(), bytes.size());
    // Ends the stream for the server, so a cut-off frame fails at once instead of waiting for the
    // time-out.
    shutdown(fds[0], SHUT_WR);
  });
  rpc::serve_connection(fds[1], handle);
  writer.join();
  std::string out;
  char buf[65536];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
  close(fds[0]);
  return out;
}

rpc::Response echo_kind(rpc::Request r) {
  return rpc::Response::success(json::SortedValue{{"kind", rpc::kind_name(r.operation)}});
}

const std::string kInvalid = frame(rpc::kInvalidRequestReply);

TEST(Connection, AnswersOneFrame) {
  EXPECT_EQ(serve_bytes(frame(R"({"protocolVersion":2,"operation":{"kind":"hello"}})"), echo_kind),
            frame(R"({"schemaVersion":2,"ok":true,"data":{"kind":"hello"}})"));
  // Bytes after the first frame are never read.
  const std::string two = frame(R"({"protocolVersion":2,"operation":{"kind":"paths"}})") + frame("garbage");
  EXPECT_EQ(serve_bytes(two, echo_kind), frame(R"({"schemaVersion":2,"ok":true,"data":{"kind":"paths"}})"));
}

TEST(Connection, UnreadableRequestsGetTheFixedReply) {
  int calls = 0;
  auto counting = [&](rpc::Request r) {
    ++calls;
    return echo_kind(std::move(r));
  };
  // The explicit lengths keep the zero bytes. The first four announce 0 bytes, 1,048,577 bytes, 16
  // bytes of which 6 follow, and a length that is itself cut short.
  const std::string cases[] = {
      std::string("\0\0\0\0", 4),
      std::string("\x00\x10\x00\x01", 4),
      std::string("\x00\x00\x00\x10{\"prot", 10),  // closed before the body is complete
      std::string("\x00\x00", 2),
      frame(R"({"protocolVersion":2,"protocolVersion":2,"operation":{"kind":"hello"}})"),
      frame(R"({"protocolVersion":2,"operation":{"kind":"trackIdle","minutes":30.0}})"),
      frame(R"({"protocolVersion":2,"operation":{"kind":"launchRockets"}})"),
      frame(R"({"protocolVersion":2,"operation":{"kind":"hello"}} x)"),
      frame("\xff\xfe"),
  };
  for (const auto& c : cases) EXPECT_EQ(serve_bytes(c, counting), kInvalid);
  EXPECT_EQ(calls, 0);
}

TEST(Connection, LargestRequestIsRead) {
  std::string body = R"({"protocolVersion":2,"operation":{"kind":"hello"}})";
  body.resize(rpc::kMaxRequestBytes, ' ');
  EXPECT_EQ(serve_bytes(frame(body), echo_kind),
            frame(R"({"schemaVersion":2,"ok":true,"data":{"kind":"hello"}})"));
}

TEST(Connection, OversizedReplyIsNotSent) {
  auto huge = [](rpc::Request) {
    // The text alone has kMaxReplyBytes characters, so its quotes and the fields around it push
    // the reply over the limit.
    return rpc::Response::success(json::SortedValue(std::string(rpc::kMaxReplyBytes, 'x')));
  };
  EXPECT_EQ(serve_bytes(frame(R"({"protocolVersion":2,"operation":{"kind":"hello"}})"), huge), "");
}

}  // namespace
