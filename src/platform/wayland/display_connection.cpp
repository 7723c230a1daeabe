#include "platform/wayland/display_connection.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>

namespace platform::wayland {

namespace {

enum class Wait { Ready, Woken, Failed };

// Waits until the display has events to read or `wake` is written, for at
// most `timeout_ms` (-1: no limit). A read must be prepared; it is read or
// cancelled here.
Wait read_when_ready(wl_display* d, int wake, int timeout_ms) {
  if (wl_display_flush(d) < 0 && errno != EAGAIN) {
    wl_display_cancel_read(d);
    return Wait::Failed;
  }
  pollfd fds[2] = {{.fd = wl_display_get_fd(d), .events = POLLIN, .revents = 0},
                   {.fd = wake, .events = POLLIN, .revents = 0}};
  int n = 0;
  do {
    n = ::poll(fds, wake >= 0 ? 2 : 1, timeout_ms);
  } while (n < 0 && errno == EINTR);
  if (n <= 0 || (fds[1].revents & POLLIN) != 0) {
    wl_display_cancel_read(d);
    return n < 0 ? Wait::Failed : Wait::Woken;
  }
  if ((fds[0].revents & POLLIN) == 0) {
    // Hung up or an error on the socket, with nothing left to read.
    wl_display_cancel_read(d);
    return Wait::Failed;
  }
  return wl_display_read_events(d) < 0 ? Wait::Failed : Wait::Ready;
}

void on_sync_done(void* data, wl_callback*, std::uint32_t) { *static_cast<bool*>(data) = true; }
const wl_callback_listener kSyncListener{.done = on_sync_done};

}  // namespace

std::unique_ptr<DisplayConnection> DisplayConnection::connect(const char* name) {
  wl_display* d = wl_display_connect(name);
  if (d == nullptr) return nullptr;
  util::Fd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!wake) {
    wl_display_disconnect(d);
    return nullptr;
  }
  return std::unique_ptr<DisplayConnection>(new DisplayConnection(d, std::move(wake)));
}

DisplayConnection::DisplayConnection(wl_display* display, util::Fd wake)
    : display_(display), wake_(std::move(wake)) {}

DisplayConnection::~DisplayConnection() {
  stop();
  wl_display_disconnect(display_);
}

bool DisplayConnection::roundtrip(std::chrono::milliseconds budget) {
  bool done = false;
  wl_callback* sync = wl_display_sync(display_);
  if (sync == nullptr) return false;
  wl_callback_add_listener(sync, &kSyncListener, &done);
  const auto deadline = std::chrono::steady_clock::now() + budget;
  bool ok = true;
  while (ok && !done) {
    if (wl_display_dispatch_pending(display_) < 0) break;
    if (done) break;
    if (wl_display_prepare_read(display_) != 0) continue;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      wl_display_cancel_read(display_);
      break;
    }
    ok = read_when_ready(display_, -1, static_cast<int>(left.count())) == Wait::Ready;
  }
  if (!done && wl_display_get_error(display_) != 0) lost_ = true;
  wl_callback_destroy(sync);
  return done;
}

void DisplayConnection::start() {
  if (thread_.joinable()) return;
  thread_ = std::jthread([this](std::stop_token stop) { run(std::move(stop)); });
  pthread_setname_np(thread_.native_handle(), "wayland-events");
}

void DisplayConnection::stop() {
  if (!thread_.joinable()) return;
  thread_.request_stop();
  thread_.join();
}

void DisplayConnection::run(std::stop_token stop) {
  try {
    const int wake = wake_.get();
    std::stop_callback on_stop(stop, [wake] {
      const std::uint64_t one = 1;
      // A full counter already wakes the poll, so a failed write loses nothing.
      [[maybe_unused]] const auto n = ::write(wake, &one, sizeof one);
    });
    while (!stop.stop_requested()) {
      while (wl_display_prepare_read(display_) != 0) {
        if (wl_display_dispatch_pending(display_) < 0) {
          lost_ = true;
          return;
        }
      }
      const Wait w = read_when_ready(display_, wake, -1);
      if (w == Wait::Woken) continue;
      if (w == Wait::Failed || wl_display_dispatch_pending(display_) < 0) {
        lost_ = true;
        return;
      }
    }
  } catch (...) {
    lost_ = true;
    std::fputs("wayland event thread failed\n", stderr);
  }
}

}  // namespace platform::wayland
