// The capture loop: the body of the capture thread, the one place that looks
// at the desktop. Once a second it reads the session, the window in front and
// the idle time, hands them to the store (which opens and closes segments),
// publishes the day's totals, and runs the break step. Owned by the capture
// thread; tick() is also called directly by tests with an injected clock.
#pragma once

#include <cstdint>
#include <functional>
#include <stop_token>

#include "app/app.h"
#include "platform/desktop.h"

namespace capture {

// More than this between two ticks means the machine slept or the program
// was stopped: the open segment ends one second after the last tick.
inline constexpr std::int64_t kGapMs = 10'000;
inline constexpr std::int64_t kAfterGapMs = 1'000;
// Without a focused window of the program, totals go out at least this often.
inline constexpr std::int64_t kTickPublishMs = 30'000;
inline constexpr std::int64_t kTickPeriodMs = 1'000;

struct Sources {
  platform::ForegroundSource& foreground;
  platform::IdleSource& idle;
  platform::SessionSource& session;
};

using Clock = std::function<std::int64_t()>;

class CaptureLoop {
 public:
  CaptureLoop(lib::App& app, Sources sources, Clock clock);

  // One tick: sample, hand over, publish, break step.
  void tick();
  // The thread body: a tick every second until stop is requested.
  void run(std::stop_token stop);

 private:
  bool hand_over(std::int64_t now, bool unavailable, const std::optional<activity::CaptureSample>& sample,
                 std::uint64_t idle, bool& changed);
  void publish_tick(std::int64_t now);

  lib::App& app_;
  Sources sources_;
  Clock clock_;
  std::int64_t previous_tick_ = 0;
  std::int64_t last_publication_ = 0;
};

}  // namespace capture
