/*
 * Runs the socket client against small servers living in the test process, each on its own thread
 * at a path in a temporary directory. Most tests give a FakeServer a function that plays the other
 * end, send kHello through connect_and_exchange and check the Response or the error text. The
 * server's destructor joins its thread, so variables written by the serving function are read
 * after the server's block has closed. The last test skips the socket and feeds bodies straight to
 * read_response.
 */
#include "socket_client.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <thread>

#include "rpc/framing.h"
#include "rpc/protocol.h"
#include "testing/temp_dir.h"

namespace {

using testing_support::TempDir;

// A listening socket at a path; `serve` runs on a thread for one connection.
class FakeServer {
 public:
  // Binds and listens before the thread starts, so a client can connect as soon as the constructor
  // returns, even if accept has not run yet. One connection is accepted; later ones stay in the
  // backlog.
  FakeServer(const std::string& path, std::function<void(int)> serve, mode_t mode = 0600) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 4) != 0)
      std::abort();
    ::chmod(path.c_str(), mode);
    thread_ = std::thread([this, serve] {
      const int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      serve(c);
      ::close(c);
    });
  }
  // The shutdown wakes an accept that no client ever reached; without it the join could wait
  // forever. The join also waits for a running serve function, so that function must be able to
  // finish by itself or be released first.
  ~FakeServer() {
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    if (thread_.joinable()) thread_.join();
  }

 private:
  int fd_ = -1;
  std::thread thread_;
};

// A failed read gives an empty string, so a serving function can go on and leave the verdict to
// the client's side.
std::string read_request(int c) {
  auto body = rpc::read_frame(c, rpc::kMaxRequestBytes);
  return body ? *body : std::string();
}

// The write result is dropped because the client may already have gone, which is no failure of the
// server.
void reply_with(int c, const std::string& body) { (void)rpc::write_frame(c, body); }

const std::string kHello = rpc::write_request(rpc::Request{rpc::kProtocolVersion, rpc::op::Hello{}});

TEST(SocketClient, RefusesAnythingButAPrivateSocketOfThisUser) {
  TempDir dir;
  const std::string file = dir.file("file.sock");
  // A regular file with the right owner and mode 0600, so its type is the one thing left to
  // refuse.
  std::ofstream(file) << "x";
  ::chmod(file.c_str(), 0600);
  EXPECT_EQ(client::connect(file).error(), "unsafe IPC socket");

  EXPECT_EQ(client::connect(dir.path().string()).error(), "unsafe IPC socket");

  const std::string good = dir.file("good.sock");
  FakeServer server(good, [](int) {});
  // The link leads to a socket that is accepted under its own name at the end of the test, so the
  // refusal is due to the link itself.
  const std::string link = dir.file("link.sock");
  ASSERT_EQ(::symlink(good.c_str(), link.c_str()), 0);
  EXPECT_EQ(client::connect(link).error(), "unsafe IPC socket");

  // Group read and write bits are enough for a refusal, although the owner is right and a server
  // is listening.
  const std::string shared = dir.file("shared.sock");
  FakeServer open_to_group(
      shared, [](int) {}, 0660);
  EXPECT_EQ(client::connect(shared).error(), "unsafe IPC socket");

  // A missing path gives the system's error text instead of the refusal text, so a user can tell
  // the two apart.
  const auto missing = client::connect(dir.file("missing.sock"));
  EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");
  EXPECT_FALSE(client::is_answering(dir.file("missing.sock")));
  EXPECT_TRUE(client::is_answering(good));
}

TEST(SocketClient, ExchangesOneFramedRequestForOneReply) {
  TempDir dir;
  const std::string path = dir.file("s.sock");
  std::string seen;
  {
    FakeServer server(path, [&](int c) {
      seen = read_request(c);
      // The keys are out of order, one is unknown, and data has b before a; the dump below shows
      // that data keeps its member order.
      reply_with(c, R"({"ok":true,"data":{"b":1,"a":[true]},"extra":{"ignored":1},"schemaVersion":2})");
    });
    auto reply = client::connect_and_exchange(path, kHello);
    ASSERT_TRUE(reply.has_value()) << reply.error();
    EXPECT_TRUE(reply->ok);
    EXPECT_EQ(reply->schema_version, 2u);
    EXPECT_EQ(json::dump(*reply->data), R"({"b":1,"a":[true]})");
    EXPECT_FALSE(reply->error);
  }
  // Compared after the inner block, when the server thread has been joined and seen is no longer
  // being written.
  EXPECT_EQ(seen, kHello);
}

// Writing to a peer that has closed can raise SIGPIPE, which by default ends the whole process;
// getting an error text back shows that this did not happen.
TEST(SocketClient, FailuresAfterConnectingAreTextsNeverSignals) {
  TempDir dir;
  struct Case {
    const char* name;
    std::function<void(int)> serve;
    std::string expected;
  };
  // Positions count from the start of the body: {"ok":true} is 11 characters long, hence column 11
  // for the missing field, which is noticed at the end of the record.
  const Case cases[] = {
      {"closes before answering", [](int c) { read_request(c); }, "failed to fill whole buffer"},
      {"closes without reading", [](int) {}, ""},
      {"empty frame",
       [](int c) {
         read_request(c);
         const unsigned char zero[4] = {0, 0, 0, 0};
         (void)rpc::write_all(c, zero, 4);
       },
       "IPC payload exceeds limit"},
      {"oversized frame",
       [](int c) {
         // Just the four length bytes are sent and then the server closes. A client that tried to
         // read the body would report a buffer it could not fill, so the expected text shows that
         // the length alone was refused.
         read_request(c);
         const unsigned char big[4] = {0x04, 0x00, 0x00, 0x01};
         (void)rpc::write_all(c, big, 4);
       },
       "IPC payload exceeds limit"},
      {"not JSON", [](int c) { read_request(c), reply_with(c, "{nope"); }, "at line 1 column"},
      {"no schema version", [](int c) { read_request(c), reply_with(c, R"({"ok":true})"); },
       "missing field `schemaVersion` at line 1 column 11"},
      {"repeated key",
       [](int c) { read_request(c), reply_with(c, R"({"ok":true,"ok":false,"schemaVersion":2})"); },
       "duplicate field `ok`"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.file(std::string(c.name) + ".sock");
    FakeServer server(path, c.serve);
    auto reply = client::connect_and_exchange(path, kHello);
    ASSERT_FALSE(reply.has_value());
    // The expected text is searched for inside the error, so a case can name the part that matters
    // and leave out, say, the exact column.
    EXPECT_NE(reply.error().find(c.expected), std::string::npos) << reply.error();
  }
}

// A read gives up at its limit; a change is never reported as failed for a
// late reply: it is told once that the wait goes on, and gets the reply.
TEST(SocketClient, LateRepliesFailReadsButNeverChanges) {
  TempDir dir;
  const std::string reply = R"({"ok":true,"data":[],"schemaVersion":2})";
  {
    // Keeps the server's end open until the client has given up. An early close would make the
    // socket readable, and the client would report a broken frame instead of a late reply.
    std::promise<void> client_gave_up;
    auto gave_up = client_gave_up.get_future();
    FakeServer server(dir.file("read.sock"), [&](int c) {
      read_request(c);
      gave_up.wait();
    });
    client::ReplyPolicy read;
    read.limit = std::chrono::milliseconds(20);
    auto r = client::connect_and_exchange(dir.file("read.sock"), kHello, read);
    // Set before the assertion, because a failing ASSERT returns from the test and the server's
    // destructor would then join a thread still waiting for this.
    client_gave_up.set_value();
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), "Hourlark did not answer within 30 s");
  }
  {
    std::promise<void> told;
    auto told_future = told.get_future();
    // Changed by still_waiting, which runs on the test's own thread inside connect_and_exchange,
    // so it needs no lock.
    int times_told = 0;
    FakeServer server(dir.file("change.sock"), [&](int c) {
      read_request(c);
      told_future.wait();  // answers only after the limit has passed
      reply_with(c, reply);
    });
    client::ReplyPolicy change;
    change.wait = client::ReplyWait::kUntilAnswered;
    change.limit = std::chrono::milliseconds(20);
    change.still_waiting = [&] {
      // A promise can be set once and a second set_value throws; the guard lets a repeated call
      // show up as a wrong count instead.
      if (++times_told == 1) told.set_value();
    };
    auto r = client::connect_and_exchange(dir.file("change.sock"), kHello, change);
    ASSERT_TRUE(r.has_value()) << r.error();
    EXPECT_TRUE(r->ok);
    EXPECT_EQ(times_told, 1);
  }
}

// One byte over the limit is enough. The connection is still made, since exchange checks the size
// after connect, so the server's recv ends with 0 when the client closes.
TEST(SocketClient, RequestsOverTheLimitAreNeverSent) {
  TempDir dir;
  const std::string path = dir.file("s.sock");
  bool got_bytes = false;
  {
    FakeServer server(path, [&](int c) {
      char b;
      got_bytes = ::recv(c, &b, 1, 0) > 0;
    });
    auto reply = client::connect_and_exchange(path, std::string(rpc::kMaxRequestBytes + 1, ' '));
    EXPECT_EQ(reply.error(), "IPC payload exceeds limit");
  }
  EXPECT_FALSE(got_bytes);
}

TEST(SocketClient, ReadsRepliesLoosely) {
  struct Case {
    const char* body;
    bool ok;
    bool has_data;
    std::optional<kelo::ApiError> error;
  };
  // An absent member and a null one give the same result, white space around the record is
  // accepted, and an error without candidates gets an empty list.
  const Case cases[] = {
      {R"({"schemaVersion":2,"ok":true})", true, false, std::nullopt},
      {R"({"schemaVersion":2,"ok":true,"data":null,"error":null})", true, false, std::nullopt},
      {R"( {"schemaVersion":2,"ok":false,"error":{"code":"NOT_FOUND","message":"m"}} )", false, false,
       kelo::ApiError{"NOT_FOUND", "m", {}}},
      {R"({"schemaVersion":2,"ok":false,"error":{"code":"AMBIGUOUS","message":"m","candidates":["Acme","Acme Labs"]}})",
       false, false, kelo::ApiError{"AMBIGUOUS", "m", {"Acme", "Acme Labs"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    auto r = client::read_response(c.body);
    ASSERT_TRUE(r.has_value()) << r.error();
    EXPECT_EQ(r->ok, c.ok);
    EXPECT_EQ(r->data.has_value(), c.has_data);
    EXPECT_EQ(r->error, c.error);
  }
  // Looseness ends here: an error without its message, a negative version, text after the record
  // and an array in place of an object are each refused.
  EXPECT_FALSE(client::read_response(R"({"schemaVersion":2,"ok":false,"error":{"code":"X"}})"));
  EXPECT_FALSE(client::read_response(R"({"schemaVersion":-2,"ok":true})"));
  EXPECT_FALSE(client::read_response(R"({"schemaVersion":2,"ok":true} x)"));
  EXPECT_FALSE(client::read_response(R"([2,true])"));
}

}  // namespace
