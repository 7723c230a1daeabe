/*
 * Runs the framing calls over real Unix-domain socket pairs and FrameReader over plain strings.
 * Where a body can exceed the socket's buffer, a second thread writes while the test thread reads,
 * since a single thread would block in the write with nobody reading. Pair closes what is still
 * open when a case leaves its scope, also when a failed ASSERT returns early.
 */
#include "rpc/framing.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

namespace {

// An end set to -1 is already closed and the destructor skips it; closing the same number twice
// could hit a descriptor opened since.
struct Pair {
  int a = -1, b = -1;
  Pair() {
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) std::abort();
    a = fds[0];
    b = fds[1];
  }
  ~Pair() {
    if (a >= 0) close(a);
    if (b >= 0) close(b);
  }
  void close_b() {
    close(b);
    b = -1;
  }
};

// A failed ASSERT returns from this helper only; the calling test goes on.
void send_raw(int fd, const std::string& bytes) {
  ASSERT_TRUE(rpc::write_all(fd, bytes.data(), bytes.size()));
}

// The prefix and the body leave together, a body larger than the socket's
// buffer too.
TEST(Framing, RoundTripsABody) {
  std::string large(rpc::kMaxRequestBytes, ' ');
  // Sparse marks, 'a' at 0 and 'l' at 4093, make a displaced piece show up in the comparison.
  for (std::size_t i = 0; i < large.size(); i += 4093) large[i] = static_cast<char>('a' + i % 26);
  for (const std::string& sent : {std::string(R"({"kind":"hello"})"), large}) {
    Pair p;
    std::thread writer([&] { EXPECT_TRUE(rpc::write_frame(p.a, sent)); });
    auto body = rpc::read_frame(p.b, rpc::kMaxRequestBytes);
    writer.join();
    ASSERT_TRUE(body);
    // Compared inside EXPECT_TRUE so that a mismatch prints the size and not a megabyte of text.
    EXPECT_TRUE(*body == sent) << body->size();
  }
}

TEST(Framing, LengthLimitsAreChecked) {
  struct Case {
    // Filled with an explicit length of 4, as a string made from the bare literal would end at its
    // first zero byte.
    std::string prefix;
    bool ok;
  };
  // 0, the largest request, one byte more.
  const Case cases[] = {{std::string("\0\0\0\0", 4), false},
                        {std::string("\x00\x10\x00\x00", 4), true},
                        {std::string("\x00\x10\x00\x01", 4), false}};
  for (const auto& c : cases) {
    Pair p;
    // The body is larger than the socket buffer: write it from another thread.
    std::thread writer([&] {
      send_raw(p.a, c.prefix);
      // A refused prefix goes alone, because read_frame returns without reading a body and the
      // writer could then block before the join.
      if (c.ok) send_raw(p.a, std::string(rpc::kMaxRequestBytes, ' '));
    });
    auto r = rpc::read_frame(p.b, rpc::kMaxRequestBytes);
    writer.join();
    EXPECT_EQ(r.has_value(), c.ok);
    if (!c.ok) {
      EXPECT_EQ(r.error().kind, rpc::FrameError::Kind::BadLength);
    }
  }
}

TEST(Framing, EarlyCloseIsAnIoFailure) {
  Pair p;
  // The prefix promises 5 bytes and only 2 follow. The literal is split so that "ab" is not read
  // as more hex digits of \x05.
  send_raw(p.a, std::string("\0\0\0\x05"
                            "ab",
                            6));
  // Without the close, read_frame would wait for the other 3 bytes.
  close(p.a);
  p.a = -1;
  auto r = rpc::read_frame(p.b, rpc::kMaxRequestBytes);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, rpc::FrameError::Kind::Io);
  EXPECT_EQ(r.error().text, "failed to fill whole buffer");
}

TEST(Framing, WritingToAClosedPeerFailsWithoutSignal) {
  Pair p;
  p.close_b();
  // A raised SIGPIPE would by default end the test process here, before any check runs.
  auto r = rpc::write_frame(p.a, "x");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Broken pipe (os error 32)");
}

// Bytes arrive in any pieces; the reader takes exactly one frame, never a
// byte past it, and refuses a bad length as soon as the prefix is in.
TEST(FrameReader, AssemblesOneFrameFromAnyPieces) {
  const std::string frame = std::string("\0\0\0\x05", 4) + "hello" + "next";
  for (std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{4}, frame.size()}) {
    SCOPED_TRACE(piece);
    rpc::FrameReader reader(rpc::kMaxRequestBytes);
    std::size_t at = 0;
    while (reader.status() == rpc::FrameReader::Status::NeedMore) {
      // A reader that wants 0 bytes while it needs more would never leave this loop.
      ASSERT_GT(reader.wanted(), 0u);
      // With pieces of 3, `at` goes 3, 6, 9, and the second piece holds the last prefix byte and
      // two of the body. With pieces of 4 it goes 4, 8, 9, as only one byte of the last piece is
      // taken.
      at += reader.feed(std::string_view(frame).substr(at, piece));
    }
    EXPECT_EQ(reader.status(), rpc::FrameReader::Status::Complete);
    EXPECT_EQ(at, 9u);
    EXPECT_EQ(reader.wanted(), 0u);
    EXPECT_EQ(reader.take_body(), "hello");
  }
  struct Case {
    std::string prefix;
    rpc::FrameReader::Status status;
    // Out of 7 bytes fed, a refused prefix stops at 4, while an accepted one takes "xyz" as the
    // start of the body.
    std::size_t taken;
  };
  // 0, one byte over the largest request, the largest request.
  const Case lengths[] = {{std::string("\0\0\0\0", 4), rpc::FrameReader::Status::BadLength, 4},
                          {std::string("\x00\x10\x00\x01", 4), rpc::FrameReader::Status::BadLength, 4},
                          {std::string("\x00\x10\x00\x00", 4), rpc::FrameReader::Status::NeedMore, 7}};
  for (const auto& c : lengths) {
    rpc::FrameReader reader(rpc::kMaxRequestBytes);
    EXPECT_EQ(reader.feed(c.prefix + "xyz"), c.taken);
    EXPECT_EQ(reader.status(), c.status);
  }
}

TEST(Framing, PeerUidIsOurs) {
  Pair p;
  // This process made both ends, so the peer is the process itself.
  EXPECT_EQ(rpc::peer_uid(p.a).value(), geteuid());
}

}  // namespace
