#include "capture/capture_loop.h"

#include <fmt/format.h>

#include <atomic>
#include <charconv>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string_view>

#include "activity/summaries.h"
#include "app/notifiers.h"
#include "breaks/break_actions.h"
#include "capture/tick_json.h"

namespace capture {

namespace {

void print_line(const std::string& line) { std::fputs((line + "\n").c_str(), stderr); }

}  // namespace

std::int64_t reopen_interval_ms() {
  const char* text = std::getenv("HOURLARK_REOPEN_INTERVAL_MS");
  if (text == nullptr) return kReopenIntervalMs;
  const std::string_view s(text);
  std::int64_t ms = 0;
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), ms);
  if (error != std::errc() || end != s.data() + s.size() || ms <= 0) return kReopenIntervalMs;
  return ms;
}

void report_display_gone() {
  static std::atomic<bool> said{false};
  if (said.exchange(true)) return;
  print_line("hourlark: the display went away; the open segment ends at the last moment it was seen");
}

CaptureLoop::CaptureLoop(lib::App& app, Sources sources, Clock clock, platform::CaptureSourceInfo info,
                         DisplayLost on_display_lost, Reopen reopen)
    : app_(app),
      foreground_(&sources.foreground),
      idle_(&sources.idle),
      session_(&sources.session),
      clock_(std::move(clock)),
      info_(std::move(info)),
      on_display_lost_(std::move(on_display_lost)),
      reopen_(std::move(reopen)) {}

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
  reopen_sources(now);
  const bool unavailable = session_->screen_unavailable();
  std::optional<activity::CaptureSample> sample;
  // Before any idle reading a window in front still counts as what the user
  // does; only the break runtime treats the time as unknown, and it counts
  // worked time only on a recent reading.
  std::uint64_t idle_ms = 0;
  bool idle_known = false;
  if (!display_lost_) {
    sample = foreground_->foreground();
    if (const std::optional<std::uint64_t> idle = read_idle(now)) {
      idle_ms = *idle;
      idle_known = now - last_idle_at_ <= kGapMs;
    }
    if (foreground_->lost()) {
      end_with_display(now);
      sample.reset();
      idle_ms = 0;
      idle_known = false;
    }
  }
  AppState& state = app_.state();

  // The program or the machine was suspended: what was open ended about when
  // the last tick saw it, not now.
  if (previous_tick_ != 0 && now - previous_tick_ > kGapMs) {
    if (auto store = state.lock_store()) {
      (void)(*store)->close_and_end_override(previous_tick_ + kAfterGapMs);
    }
  }

  bool changed = false;
  if (hand_over(now, unavailable, sample, idle_ms, changed)) {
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
                           sample && sample->present, idle_known);
  }
  previous_tick_ = now;
}

std::optional<std::uint64_t> CaptureLoop::read_idle(std::int64_t now) {
  if (const std::optional<std::uint64_t> reading = idle_->idle_ms()) {
    last_idle_ = reading;
    last_idle_at_ = now;
  }
  return last_idle_;
}

void CaptureLoop::reopen_sources(std::int64_t now) {
  if (!reopen_.open || info_.available() || display_lost_) return;
  // A clock set back starts the wait again rather than stopping the attempts.
  if (last_reopen_ && now >= *last_reopen_ && now - *last_reopen_ < reopen_.interval_ms) return;
  const bool first = !last_reopen_;
  last_reopen_ = now;
  if (first) return;
  platform::FamilySources opened = reopen_.open();
  if (!opened.foreground) {
    // What keeps it from reading can change (an extension installed but not
    // yet enabled); the health says the latest.
    if (!opened.unavailable_reason.empty()) info_.unavailable_reason = std::move(opened.unavailable_reason);
    return;
  }
  // Idle and session stay as they are when the family brings none of its own.
  reopened_foreground_ = std::move(opened.foreground);
  foreground_ = reopened_foreground_.get();
  if (opened.idle) {
    reopened_idle_ = std::move(opened.idle);
    idle_ = reopened_idle_.get();
  }
  if (opened.session) {
    reopened_session_ = std::move(opened.session);
    session_ = reopened_session_.get();
  }
  info_ = platform::CaptureSourceInfo{};
  info_.source = std::move(opened.source);
  info_.idle_readable = reopened_idle_ != nullptr;
  print_line(fmt::format("hourlark: capture reads the desktop through {} now", info_.source));
}

void CaptureLoop::end_with_display(std::int64_t now) {
  display_lost_ = true;
  last_idle_.reset();
  bool closed = false;
  if (auto store = app_.state().lock_store()) {
    auto r = (*store)->close_and_end_override(previous_tick_ != 0 ? previous_tick_ : now);
    closed = r && *r;
  }
  report_display_gone();
  if (closed) lib::notify_activity_changed(app_);
  if (on_display_lost_) on_display_lost_();
}

std::string CaptureLoop::problem() const {
  if (display_lost_) return std::string(kUnavailablePrefix) + kDisplayGone;
  if (!info_.available() && !info_.unavailable_reason.empty())
    return std::string(kUnavailablePrefix) + info_.unavailable_reason;
  if (disk_full_) return kDiskFull;
  return "";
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
  // A full disk is said where the user looks and tried again every tick; it
  // clears once a write goes through or nothing needs writing.
  const bool was_full = disk_full_;
  disk_full_ = !recorded && recorded.error().is_full();
  if (!recorded && (!was_full || !disk_full_)) {
    print_line(fmt::format("activity sample failed: {}", recorded.error()));
  }
  // Every status place learns of a new problem, or of its end, at once.
  std::string now_problem = problem();
  bool problem_changed = false;
  if (now_problem != shown_problem_) {
    // A first tick without a problem is no news.
    problem_changed = shown_problem_ || !now_problem.empty();
    s.set_capture_health(display_lost_ ? "" : info_.source, now_problem);
    shown_problem_ = std::move(now_problem);
  }
  changed = (recorded && *recorded) || problem_changed;
  return recorded || problem_changed;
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
