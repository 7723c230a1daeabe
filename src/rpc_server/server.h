// The local command socket server: opens the Unix-domain socket that only
// this user can reach (its directory and file checked, a stale socket of an
// earlier run replaced, mode 0600), and runs the accept thread, which admits
// peers of the same effective user and serves each connection on a thread of
// its own, at most kMaxConnections at a time. Started once, from setup.
#pragma once

#include <cstddef>
#include <expected>
#include <string>

#include "app/app.h"

namespace lib {

// Connections served at once; further peers wait in the listen queue, so a
// flood of silent connections cannot exhaust the program.
inline constexpr std::size_t kMaxConnections = 64;

// The bound, listening socket and its path. Dropping it (before the accept
// thread takes it over) removes the socket file and closes the socket.
class RpcListener {
 public:
  RpcListener(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  RpcListener(RpcListener&& o) noexcept : fd_(std::exchange(o.fd_, -1)), path_(std::move(o.path_)) {}
  RpcListener& operator=(RpcListener&&) = delete;
  ~RpcListener();

  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  // For the accept thread, which keeps the socket until the process ends and
  // leaves the file for the next start to replace.
  int release();

 private:
  int fd_;
  std::string path_;
};

// Steps 1 to 7 of the start: the socket path for `data_dir`, the directory
// made or checked, a stale socket removed, bound, listening, mode 0600. The
// error is the text printed after "kelo endpoint unavailable: ".
std::expected<RpcListener, std::string> open_rpc_socket(const std::string& data_dir);

// Opens the socket and starts the detached accept thread; a failure prints
// "kelo endpoint unavailable: {}" and the program runs on without a socket.
void spawn_rpc_server(AppHandle app, std::string data_dir);

// One accepted connection of a same-user peer, on its own thread.
void serve_rpc_connection(int fd, AppHandle app, std::string data_dir);

}  // namespace lib
