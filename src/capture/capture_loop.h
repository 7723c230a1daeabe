// The capture loop: the body of the capture thread, the one place that looks
// at the desktop. Once a second it reads the session, the window in front and
// the idle time, hands them to the store (which opens and closes segments),
// publishes the day's totals, and runs the break step. It also keeps the
// store's capture health current: the source family in use, or why nothing
// is recorded (no source can read the desktop, the display went away, the
// disk is full), which every status place shows. Owned by the capture thread;
// tick() is also called directly by tests with an injected clock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "app/app.h"
#include "platform/desktop.h"
#include "platform/desktop_sources.h"

namespace capture {

// More than this between two ticks means the machine slept or the program
// was stopped: the open segment ends one second after the last tick.
inline constexpr std::int64_t kGapMs = 10'000;
inline constexpr std::int64_t kAfterGapMs = 1'000;
// Without a focused window of the program, totals go out at least this often.
inline constexpr std::int64_t kTickPublishMs = 30'000;
inline constexpr std::int64_t kTickPeriodMs = 1'000;
// A source family that cannot read yet is opened again this often.
inline constexpr std::int64_t kReopenIntervalMs = 30'000;
// The same interval as this process runs it: kReopenIntervalMs, unless
// HOURLARK_REOPEN_INTERVAL_MS holds a positive whole number of milliseconds.
// Only whole-program tests set it, so that a desktop that comes up late is
// found without waiting out the real interval. Read once, at start.
std::int64_t reopen_interval_ms();

// The texts of the capture health, as every status place shows them.
inline constexpr const char* kUnavailablePrefix = "capture unavailable: ";
inline constexpr const char* kDisplayGone = "the display went away";
inline constexpr const char* kDiskFull = "not recording: the disk is full";

// Says once on stderr that the display went away, whoever notices first (the
// capture thread or the toolkit on the main thread). Any thread.
void report_display_gone();

struct Sources {
  platform::ForegroundSource& foreground;
  platform::IdleSource& idle;
  platform::SessionSource& session;
};

using Clock = std::function<std::int64_t()>;

// Opens the source family again while it cannot read: `open` gives its
// sources, or the reason it still cannot read. Empty `open`: never again.
struct Reopen {
  std::function<platform::FamilySources()> open;
  std::int64_t interval_ms = kReopenIntervalMs;
};

class CaptureLoop {
 public:
  // What to do once the desktop is gone for good, called once on the capture
  // thread after the open segment was closed: end the program, or go on
  // without a desktop.
  using DisplayLost = std::function<void()>;

  CaptureLoop(lib::App& app, Sources sources, Clock clock, platform::CaptureSourceInfo info = {},
              DisplayLost on_display_lost = {}, Reopen reopen = {});

  // One tick: sample, hand over, publish, break step.
  void tick();
  // The thread body: a tick every second until stop is requested.
  void run(std::stop_token stop);

 private:
  bool hand_over(std::int64_t now, bool unavailable, const std::optional<activity::CaptureSample>& sample,
                 std::uint64_t idle, bool& changed);
  // This tick's idle time: the reading, or the last one while the source
  // cannot answer (an unknown idle time is not "the user is active"); none
  // before the first reading.
  std::optional<std::uint64_t> read_idle(std::int64_t now);
  // While the family cannot read: every interval, open it again and, once
  // it reads, take its sources from this tick on.
  void reopen_sources(std::int64_t now);
  // The desktop went away: the open segment ends at the last tick that saw
  // it, said once on stderr.
  void end_with_display(std::int64_t now);
  // The problem every status shows, from the source and the last write.
  std::string problem() const;
  void publish_tick(std::int64_t now);

  lib::App& app_;
  platform::ForegroundSource* foreground_;
  platform::IdleSource* idle_;
  platform::SessionSource* session_;
  Clock clock_;
  platform::CaptureSourceInfo info_;
  DisplayLost on_display_lost_;
  Reopen reopen_;
  // The first tick counts as the attempt at start; none before it.
  std::optional<std::int64_t> last_reopen_;
  // The sources of a family opened again, which the pointers above then use.
  std::shared_ptr<platform::ForegroundSource> reopened_foreground_;
  std::shared_ptr<platform::IdleSource> reopened_idle_;
  std::unique_ptr<platform::SessionSource> reopened_session_;
  std::int64_t previous_tick_ = 0;
  std::int64_t last_publication_ = 0;
  std::optional<std::uint64_t> last_idle_;
  std::int64_t last_idle_at_ = 0;
  bool display_lost_ = false;
  bool disk_full_ = false;
  // The problem the store holds; none is set before the first tick.
  std::optional<std::string> shown_problem_;
};

}  // namespace capture
