#include "app/main_loop.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <fmt/format.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <mutex>
#include <system_error>

#include "util/fd.h"
#include "util/os_error.h"

namespace lib {

namespace {

// SIGTERM and SIGINT reach the loop through an eventfd written by their
// handler. A signalfd would need the signals blocked in every thread, and
// libraries start threads of their own before main() runs (WebKit's
// JavaScript engine does), so a blocked mask cannot be guaranteed.
std::atomic<int> signal_event{-1};

extern "C" void on_exit_signal(int) {
  const int saved_errno = errno;
  const int fd = signal_event.load(std::memory_order_relaxed);
  const std::uint64_t one = 1;
  if (fd >= 0) (void)!write(fd, &one, sizeof one);
  errno = saved_errno;
}

void install_exit_handlers(int fd) {
  signal_event.store(fd);
  struct sigaction action {};
  action.sa_handler = on_exit_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

class HeadlessLoop final : public MainLoop {
 public:
  HeadlessLoop(util::Fd wake, util::Fd signals) : wake_(std::move(wake)), signals_(std::move(signals)) {
    install_exit_handlers(signals_.get());
  }
  // The handlers stay; a signal during the shutdown that follows is ignored.
  ~HeadlessLoop() override { signal_event.store(-1); }

  void post(std::function<void()> fn) override {
    {
      std::lock_guard lock(mutex_);
      if (finished_) return;  // fn is destroyed here, unrun
      queue_.push_back(std::move(fn));
    }
    wake();
  }

  void quit() override {
    {
      std::lock_guard lock(mutex_);
      quit_ = true;
    }
    wake();
  }

  void run() override {
    pollfd fds[2] = {{wake_.get(), POLLIN, 0}, {signals_.get(), POLLIN, 0}};
    while (!run_queued()) {
      if (poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        std::fputs(fmt::format("main loop failed: {}\n", util::os_error_text(errno)).c_str(), stderr);
        break;
      }
      if (fds[0].revents & POLLIN) {
        std::uint64_t count = 0;
        (void)!read(wake_.get(), &count, sizeof count);
      }
      if (fds[1].revents & POLLIN) {
        std::uint64_t count = 0;
        (void)!read(signals_.get(), &count, sizeof count);
        break;
      }
    }
    std::deque<std::function<void()>> dropped;
    {
      std::lock_guard lock(mutex_);
      finished_ = true;
      dropped.swap(queue_);
    }
  }

 private:
  void wake() {
    const std::uint64_t one = 1;
    // An eventfd write fails only when its counter would overflow, and then
    // the loop is already due to wake.
    (void)!write(wake_.get(), &one, sizeof one);
  }

  // Runs what was posted so far, one function at a time with the lock
  // released; answers whether quit() was asked for.
  bool run_queued() {
    for (;;) {
      std::function<void()> fn;
      {
        std::lock_guard lock(mutex_);
        if (quit_) return true;
        if (queue_.empty()) return false;
        fn = std::move(queue_.front());
        queue_.pop_front();
      }
      run_caught(fn);
    }
  }

  static void run_caught(const std::function<void()>& fn) {
    try {
      fn();
    } catch (const std::exception& e) {
      std::fputs(fmt::format("main loop task failed: {}\n", e.what()).c_str(), stderr);
    } catch (...) {
      std::fputs("main loop task failed: unknown error\n", stderr);
    }
  }

  util::Fd wake_;
  util::Fd signals_;
  std::mutex mutex_;
  std::deque<std::function<void()>> queue_;
  bool quit_ = false;
  bool finished_ = false;
};

}  // namespace

std::unique_ptr<MainLoop> make_headless_loop() {
  util::Fd wake(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!wake) throw std::system_error(errno, std::generic_category(), "eventfd");
  util::Fd signal_fd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!signal_fd) throw std::system_error(errno, std::generic_category(), "eventfd");
  return std::make_unique<HeadlessLoop>(std::move(wake), std::move(signal_fd));
}

}  // namespace lib
