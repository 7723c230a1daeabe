// The local command socket server: opens the Unix-domain socket that only
// this user can reach (its directory and file checked, a stale socket of an
// earlier run replaced, mode 0600), and serves it with one event thread and a
// small pool of request workers. The event thread accepts peers of the same
// effective user and reads every connection's request without blocking, each
// within its own deadline; only a complete request takes a worker, so idle or
// trickling peers hold none and delay no one. When connections or descriptors
// run short, the oldest idle peer is closed to make room for a new one. Replies are written by the event
// thread as the peer takes them. Started once from lib::run, stopped once at
// shutdown from the same thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/app.h"
#include "app/workers.h"
#include "rpc/connection.h"
#include "util/result.h"

namespace lib {

// The bound, listening socket and its path. Dropping it before a server took
// it over removes the socket file and closes the socket.
class RpcListener {
 public:
  RpcListener(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  RpcListener(RpcListener&& o) noexcept : fd_(std::exchange(o.fd_, -1)), path_(std::move(o.path_)) {}
  RpcListener& operator=(RpcListener&&) = delete;
  ~RpcListener();

  [[nodiscard]] int fd() const { return fd_; }
  [[nodiscard]] const std::string& path() const { return path_; }
  // For the server, which closes the socket at shutdown and leaves the file
  // for the next start to replace.
  [[nodiscard]] int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
  std::string path_;
};

// Steps 1 to 7 of the start: the socket path for `data_dir`, the directory
// made or checked, a stale socket removed, bound, listening, mode 0600. The
// error is the text printed after "kelo endpoint unavailable: ".
util::Result<RpcListener, std::string> open_rpc_socket(const std::string& data_dir);

struct RpcServerOptions {
  // From accept until the whole request has arrived, and again from the
  // reply's start until the peer has taken all of it. A peer that misses the
  // first gets the fixed INVALID_REQUEST reply; one that misses the second
  // is closed.
  std::chrono::milliseconds connection_timeout{rpc::kConnectionTimeoutSeconds * 1000};
  // Requests handled at once.
  std::size_t workers = 4;
  // Connections open at once. A peer past it closes the oldest connection
  // whose request has not fully arrived; only when every connection has a
  // request running or a reply leaving do further peers wait in the listen
  // queue. The program lowers it to what its descriptor limit leaves room for.
  std::size_t max_connections = 4096;
  // At shutdown, how long replies of requests that ran may take to leave.
  std::chrono::milliseconds drain_timeout{1000};
};

// The reply body for one complete request body. Called on a worker thread.
using RpcAnswer = std::function<std::string(std::string_view body)>;

class RpcServer {
 public:
  // Takes the listener over and starts the threads. Throws std::system_error
  // when the system cannot start them (nothing is left running then).
  RpcServer(RpcListener listener, RpcAnswer answer, RpcServerOptions options = {});
  RpcServer(const RpcServer&) = delete;
  RpcServer& operator=(const RpcServer&) = delete;
  ~RpcServer();

  // The shutdown's first steps: stops accepting (the socket file stays),
  // closes connections whose request is incomplete or not yet started, lets
  // the running requests finish and sends their replies (within the drain
  // time), then ends the threads. Idempotent.
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  Workers threads_;
};

// The program's socket: opens it and starts the server answering through
// rpc::handle_request with the application's host. A failure prints
// "kelo endpoint unavailable: {}" and answers no server; the program runs on
// without a socket.
std::unique_ptr<RpcServer> spawn_rpc_server(AppHandle app, const std::string& data_dir,
                                            RpcServerOptions options = {});

}  // namespace lib
