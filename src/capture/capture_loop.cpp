#include "capture/capture_loop.h"

#include <fmt/format.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>

#include "activity/summaries.h"
#include "app/notifiers.h"
#include "breaks/break_actions.h"
#include "capture/tick_json.h"

namespace capture {

namespace {

void print_line(const std::string& line) { std::fputs((line + "\n").c_str(), stderr); }

}  // namespace

CaptureLoop::CaptureLoop(lib::App& app, Sources sources, Clock clock)
    : app_(app), sources_(sources), clock_(std::move(clock)) {}

void CaptureLoop::run(std::stop_token stop) {
  std::mutex mutex;
  std::condition_variable_any wake;
  for (;;) {
    {
      std::unique_lock lock(mutex);
      // A whole second after the previous tick's work: no catching up.
      wake.wait_for(lock, stop, std::chrono::milliseconds(kTickPeriodMs), [] { return false; });
      if (stop.stop_requested()) return;
    }
    tick();
  }
}

void CaptureLoop::tick() {
  const std::int64_t now = std::max<std::int64_t>(clock_(), 0);
  const bool unavailable = sources_.session.screen_unavailable();
  const std::optional<activity::CaptureSample> sample = sources_.foreground.foreground();
  const std::uint64_t idle = sources_.idle.idle_ms();
  AppState& state = app_.state();

  // The program or the machine was suspended: what was open ended about when
  // the last tick saw it, not now.
  if (previous_tick_ != 0 && now - previous_tick_ > kGapMs) {
    if (auto store = state.lock_store()) {
      (void)(*store)->close_and_end_override(previous_tick_ + kAfterGapMs);
    }
  }

  bool changed = false;
  if (hand_over(now, unavailable, sample, idle, changed)) {
    if (changed) {
      lib::notify_activity_changed(app_);
      // A finished segment may complete a block to classify.
      lib::wake_ai_worker(app_);
      last_publication_ = now;
    } else if (state.window_focused.load() || now - last_publication_ >= kTickPublishMs) {
      publish_tick(now);
      last_publication_ = now;
    }
  }

  if (app_.breaks) {
    breaks::run_break_step(app_, *app_.breaks,
                           static_cast<breaks::Millis>(std::max<std::int64_t>(clock_(), 0)), unavailable,
                           sample && sample->present);
  }
  previous_tick_ = now;
}

bool CaptureLoop::hand_over(std::int64_t now, bool unavailable,
                            const std::optional<activity::CaptureSample>& sample, std::uint64_t idle,
                            bool& changed) {
  auto store = app_.state().lock_store();
  if (!store) {
    print_line(fmt::format("activity sample failed: {}", store.error()));
    return false;
  }
  activity::ActivityStore& s = **store;
  db::Result<bool> recorded =
      unavailable ? s.record_screen_unavailable(now) : s.record_sample(sample, idle, now);
  if (!recorded) {
    print_line(fmt::format("activity sample failed: {}", recorded.error()));
    return false;
  }
  changed = *recorded;
  return true;
}

void CaptureLoop::publish_tick(std::int64_t now) {
  AppState& state = app_.state();
  activity::CaptureStatus status;
  {
    auto store = state.lock_store();
    if (!store) return print_line(fmt::format("activity tick failed: {}", store.error()));
    status = (*store)->capture_status(now);
  }
  db::Result<activity::ActivityTick> tick = std::unexpected(std::string());
  {
    auto reader = state.lock_reader();
    if (!reader) return print_line(fmt::format("activity tick failed: {}", reader.error()));
    tick = activity::load_activity_tick(**reader, status, lib::event_range_start(status.summary_since, now),
                                        now);
  }
  if (!tick) return print_line(fmt::format("activity tick failed: {}", tick.error()));
  app_.emit("activity-tick", activity_tick_json(*tick));
}

}  // namespace capture
