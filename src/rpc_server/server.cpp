#include "rpc_server/server.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <fmt/format.h>

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "rpc/connection.h"
#include "rpc/dispatch.h"
#include "rpc/framing.h"
#include "rpc/socket_path.h"
#include "rpc_server/app_rpc_host.h"

namespace lib {

namespace {

using rpc::os_error_text;

void print_line(const std::string& line) { std::fputs((line + "\n").c_str(), stderr); }

void pause_ms(int ms) {
  timespec left{ms / 1000, static_cast<long>(ms % 1000) * 1'000'000};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

// mkdir -p with mode 0700 for every directory it creates (the umask applies).
std::expected<void, std::string> make_private_dirs(const std::string& dir) {
  for (std::size_t i = 1; i <= dir.size(); ++i) {
    if (i != dir.size() && dir[i] != '/') continue;
    const std::string prefix = dir.substr(0, i);
    if (mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return std::unexpected(os_error_text(errno));
  }
  return {};
}

std::expected<void, std::string> prepare_directory(const std::string& dir) {
  struct stat st {};
  if (stat(dir.c_str(), &st) != 0) {
    if (auto made = make_private_dirs(dir); !made) return made;
  }
  // Never repaired: a directory someone else could enter is refused as is.
  if (lstat(dir.c_str(), &st) != 0) return std::unexpected(os_error_text(errno));
  if (!S_ISDIR(st.st_mode) || (st.st_mode & 077) != 0 || st.st_uid != geteuid())
    return std::unexpected(fmt::format("{} must be a real, user-owned directory with mode 0700", dir));
  return {};
}

std::expected<void, std::string> clear_stale_socket(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return {};
    return std::unexpected(os_error_text(errno));
  }
  if (!S_ISSOCK(st.st_mode) || st.st_uid != geteuid())
    return std::unexpected(std::string("refusing to replace a non-socket IPC path"));
  if (unlink(path.c_str()) != 0) return std::unexpected(os_error_text(errno));
  return {};
}

// Counts the connection threads; the accept thread waits for a free slot
// before it accepts the next peer.
class ConnectionSlots {
 public:
  void acquire() {
    std::unique_lock lock(mutex_);
    freed_.wait(lock, [&] { return active_ < kMaxConnections; });
    ++active_;
  }
  void release() {
    {
      std::lock_guard lock(mutex_);
      --active_;
    }
    freed_.notify_one();
  }

 private:
  std::mutex mutex_;
  std::condition_variable freed_;
  std::size_t active_ = 0;
};

void rpc_accept_loop(int listener, AppHandle app, std::string data_dir) {
  static ConnectionSlots slots;
  const uid_t me = geteuid();
  for (;;) {
    slots.acquire();
    sockaddr_un peer{};
    socklen_t peer_len = sizeof peer;
    const int fd = accept4(listener, reinterpret_cast<sockaddr*>(&peer), &peer_len, SOCK_CLOEXEC);
    if (fd < 0) {
      const int err = errno;
      slots.release();
      if (err == EINTR) continue;
      print_line("kelo endpoint: " + os_error_text(err));
      pause_ms(250);
      continue;
    }
    if (peer_len >= sizeof(sa_family_t) && peer.sun_family != AF_UNIX) {
      close(fd);
      slots.release();
      print_line("kelo endpoint: file descriptor did not correspond to a Unix socket");
      pause_ms(250);
      continue;
    }
    // A peer of another user gets no reply and costs no pause.
    auto uid = rpc::peer_uid(fd);
    if (!uid || *uid != me) {
      close(fd);
      slots.release();
      continue;
    }
    try {
      std::thread([fd, app, data_dir] {
        serve_rpc_connection(fd, app, data_dir);
        slots.release();
      }).detach();
    } catch (const std::system_error& e) {
      close(fd);
      slots.release();
      print_line(fmt::format("kelo endpoint: {}", e.what()));
      pause_ms(250);
    }
  }
}

}  // namespace

RpcListener::~RpcListener() {
  if (fd_ < 0) return;
  unlink(path_.c_str());
  close(fd_);
}

int RpcListener::release() { return std::exchange(fd_, -1); }

std::expected<RpcListener, std::string> open_rpc_socket(const std::string& data_dir) {
  auto paths = rpc::socket_paths(data_dir);
  if (!paths) return std::unexpected(paths.error());
  if (paths->path.size() > rpc::kMaxSocketPathBytes)
    return std::unexpected(fmt::format("the socket path {} is too long for a Unix socket", paths->path));
  if (auto ready = prepare_directory(paths->dir); !ready) return std::unexpected(ready.error());
  if (auto cleared = clear_stale_socket(paths->path); !cleared) return std::unexpected(cleared.error());

  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::unexpected(os_error_text(errno));
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, paths->path.c_str(), paths->path.size() + 1);
  // bind never replaces a file: one that appeared since the check fails it.
  if (bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    const int err = errno;
    close(fd);
    return std::unexpected(os_error_text(err));
  }
  RpcListener listener(fd, paths->path);
  if (listen(fd, SOMAXCONN) != 0) return std::unexpected(os_error_text(errno));
  if (chmod(paths->path.c_str(), 0600) != 0) return std::unexpected(os_error_text(errno));
  return listener;
}

void spawn_rpc_server(AppHandle app, std::string data_dir) {
  auto listener = open_rpc_socket(data_dir);
  if (!listener) {
    print_line("kelo endpoint unavailable: " + listener.error());
    return;
  }
  try {
    std::thread(rpc_accept_loop, listener->fd(), app, data_dir).detach();
    listener->release();
  } catch (const std::system_error& e) {
    print_line(fmt::format("kelo endpoint unavailable: {}", e.what()));
  }
}

void serve_rpc_connection(int fd, AppHandle app, std::string data_dir) {
  try {
    AppRpcHost host(app);
    rpc::serve_connection(fd, [&](rpc::Request request) {
      return rpc::handle_request(app->state(), &host, data_dir, std::move(request));
    });
  } catch (const std::exception& e) {
    print_line(fmt::format("kelo endpoint: connection failed: {}", e.what()));
  } catch (...) {
    print_line("kelo endpoint: connection failed");
  }
}

}  // namespace lib
