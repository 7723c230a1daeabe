// Where one kelo request runs: on the running desktop program over its
// socket, or, when none answers, in-process on the database by the same
// dispatcher while kelo holds app.lock. Also the hello, the wait for a
// starting program and the quit with its wait. kelo is single-threaded; all
// waiting sleeps on the calling thread in 100 ms steps.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <variant>

#include <sys/types.h>

#include "response.h"
#include "rpc/operation.h"
#include "util/fd.h"
#include "util/result.h"

namespace client {

// The paths of one run: the data directory (holding activity.db and
// app.lock), the socket's directory and the socket itself.
struct ClientPaths {
  std::string data_dir;
  std::string socket_dir;
  std::string socket_path;
};

inline constexpr std::chrono::seconds kStartWait{60};
inline constexpr std::chrono::seconds kQuitWait{30};
inline constexpr std::chrono::milliseconds kPollStep{100};
// A wait that lasts this long says on standard error what it waits for.
inline constexpr std::chrono::seconds kWaitNoticeAfter{2};

// One operation, wherever it can run; every failure is in the reply.
kelo::Response call(const ClientPaths& paths, const rpc::Operation& operation);

struct Hello {
  std::string app_version;
  std::uint32_t protocol_version = 0;
  bool running = false;
  std::string data_dir;
};

util::Result<Hello, std::string> hello(const ClientPaths& paths);
// The Hello of a reply to "hello": "empty answer" without data or error, the
// error's message without data, else the data read as a Hello.
util::Result<Hello, std::string> hello_from(const kelo::Response& reply);

// Polls the socket every 100 ms until it answers or `limit` has passed
// ("Hourlark did not start answering in time"). With `child`, a launched
// process that ends with a failure first is reported at once.
util::Result<void, std::string> wait_for_socket(const std::string& socket_path,
                                                std::chrono::milliseconds limit = kStartWait,
                                                std::optional<pid_t> child = std::nullopt);

// appQuit, then waits until the socket stops answering and app.lock is free.
kelo::Response quit_and_wait(const ClientPaths& paths);

// app.lock held by this process; released when the object goes away.
class AppLock {
 public:
  explicit AppLock(util::Fd fd) : fd_(std::move(fd)) {}

 private:
  util::Fd fd_;
};

struct HeldElsewhere {};

// Opens (creating) app.lock and tries an exclusive lock without waiting:
// the lock, HeldElsewhere, or a system error's text.
util::Result<std::variant<AppLock, HeldElsewhere>, std::string> try_lock_app(const std::string& data_dir);

}  // namespace client
