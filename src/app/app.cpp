#include "app/app.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

namespace lib {

App::App(std::unique_ptr<AppState> state, std::string data_dir)
    : state_(std::move(state)), data_dir_(std::move(data_dir)), exit_event_fd_(eventfd(0, EFD_CLOEXEC)) {}

App::~App() {
  if (exit_event_fd_ >= 0) close(exit_event_fd_);
}

void App::request_exit(int code) {
  if (exit_requested_.exchange(true)) return;
  exit_code_.store(code);
  const std::uint64_t one = 1;
  // An eventfd write only fails when its counter would overflow.
  (void)!write(exit_event_fd_, &one, sizeof one);
}

int App::wait_for_exit() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  const int signal_fd = signalfd(-1, &signals, SFD_CLOEXEC);
  pollfd fds[2] = {{exit_event_fd_, POLLIN, 0}, {signal_fd, POLLIN, 0}};
  const nfds_t count = signal_fd >= 0 ? 2 : 1;
  int code = 0;
  for (;;) {
    if (exit_requested_.load()) {
      code = exit_code_.load();
      break;
    }
    if (poll(fds, count, -1) < 0 && errno != EINTR) {
      std::perror("hourlark: waiting for the exit request failed");
      break;
    }
    if (count == 2 && (fds[1].revents & POLLIN)) break;
  }
  if (signal_fd >= 0) close(signal_fd);
  return code;
}

void App::emit(std::string_view event, const json::Value& payload) {
  std::vector<Listener> listeners;
  {
    std::lock_guard lock(listeners_mutex_);
    listeners = listeners_;
  }
  for (const auto& listener : listeners) listener(event, payload);
}

void App::listen(Listener listener) {
  std::lock_guard lock(listeners_mutex_);
  listeners_.push_back(std::move(listener));
}

}  // namespace lib
