// A connection to a Wayland compositor whose events are handled on a thread
// of its own. The owner connects, lets its protocol clients bind (each with
// a bounded roundtrip) and then starts the thread; from then on the clients'
// listeners run on that thread only, and other threads read what they stored
// under their own locks. When the compositor goes away the thread ends and
// lost() turns true. Created, started and destroyed by one owner thread.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <stop_token>
#include <thread>

#include "util/fd.h"

struct wl_display;

namespace platform::wayland {

// Start-up roundtrips wait at most this long for a hung compositor.
inline constexpr std::chrono::milliseconds kRoundtripBudget{2'000};

class DisplayConnection {
 public:
  // The display named by `name` (WAYLAND_DISPLAY when null); none when no
  // compositor answers there.
  static std::unique_ptr<DisplayConnection> connect(const char* name = nullptr);
  ~DisplayConnection();
  DisplayConnection(const DisplayConnection&) = delete;
  DisplayConnection& operator=(const DisplayConnection&) = delete;

  wl_display* display() const { return display_; }

  // Sends what was requested and handles the answers on the calling thread;
  // false when the compositor failed or did not answer within `budget`.
  // Only before start().
  [[nodiscard]] bool roundtrip(std::chrono::milliseconds budget = kRoundtripBudget);

  // Handles events on the connection's own thread until stop() or the end.
  void start();
  // Ends the event thread and waits for it; the listeners run no more. The
  // owner calls it before destroying the protocol objects it bound.
  void stop();

  // The compositor closed the connection or broke the protocol.
  bool lost() const { return lost_.load(); }

 private:
  DisplayConnection(wl_display* display, util::Fd wake);
  void run(std::stop_token stop);

  wl_display* display_;
  util::Fd wake_;  // an eventfd written to end the thread's wait
  std::atomic<bool> lost_{false};
  std::jthread thread_;
};

}  // namespace platform::wayland
