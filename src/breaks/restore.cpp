/*
 * Rebuilds the break runtime at startup from what the database kept. Under the store's lock it
 * closes breaks left open, recounts today's work from the segments and reads back the reminder
 * pause and the stopwatch reminders already fired. The finished runtime then moves into
 * app.breaks; an early error return leaves app.breaks unassigned.
 */
#include "breaks/restore.h"

#include <algorithm>
#include <charconv>

#include "activity/clock.h"
#include "activity/segment.h"
#include "breaks/shared.h"
#include "util/local_time.h"
#include "util/try.h"

namespace breaks {

namespace {

// A decimal unsigned number with an optional leading "+".
std::optional<std::uint64_t> parse_pause(std::string_view text) {
  // std::from_chars accepts no plus sign, so it is removed first. Trailing characters, a minus
  // sign and overflow all give nullopt.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  std::uint64_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return v;
}

}  // namespace

// Replays today's segments, which must come in start order, and returns the work since the last
// real break. With a 5-minute break, work from 09:00 to 09:30 and 09:33 to 10:00 gives 57 minutes;
// a gap of 5 minutes would leave only the second part.
db::Result<std::uint64_t> worked_today(db::Connection& conn, std::int64_t now, std::uint64_t break_ms) {
  const std::int64_t midnight = std::max<std::int64_t>(util::local_day_start(now).value_or(0), 0);
  auto st = TRY(conn.query(kWorkedTodaySql, midnight, now));
  const auto span = [](std::int64_t a, std::int64_t b) {
    return static_cast<std::uint64_t>(std::max<std::int64_t>(a - b, 0));
  };
  std::uint64_t worked = 0;
  std::optional<std::int64_t> last_end;
  while (TRY(st.step())) {
    const std::string kind = st.get<std::string>(0);
    const auto label = st.get<std::optional<std::string>>(1);
    // A segment begun before midnight counts from midnight only.
    const std::int64_t start = std::max(st.get<std::int64_t>(2), midnight);
    const std::int64_t end = st.get<std::int64_t>(3);
    const bool is_break = kind == activity::kKindBreak;
    if (!last_end) {
      last_end = std::max(start, end);
      worked = is_break ? 0 : span(*last_end, start);
      continue;
    }
    if (span(start, *last_end) >= break_ms) worked = 0;
    last_end = std::max(start, end);
    const std::uint64_t length = span(*last_end, start);
    if (!is_break) {
      // A short "Idle" segment adds nothing but keeps the work; any other break clears it, however
      // short.
      worked += length;
    } else if (!(label == std::optional<std::string>("Idle") && length < break_ms)) {
      worked = 0;
    }
  }
  if (last_end && span(now, *last_end) >= break_ms) worked = 0;
  return worked;
}

util::Result<void, std::string> restore_runtime(lib::App& app, std::unique_ptr<platform::Chime> chime) {
  const std::int64_t now = std::max<std::int64_t>(activity::now_ms(), 0);
  const Millis break_ms = break_length(app.state().settings().breaks);
  BreakRuntime rt;
  {
    auto store = app.state().store.lock(kLockPoisoned);
    if (!store) return std::unexpected(store.error());
    db::Connection& conn = (*store)->connection;
    // A break without a known segment end is closed at its own start, so it gets zero length
    // instead of running until this start of the program.
    constexpr auto close_crashed = R"sql(
      UPDATE breaks
      SET ended_at = COALESCE(
        (SELECT ended_at FROM segments WHERE segments.id = breaks.segment_id),
        started_at),
      updated_at = ?1
      WHERE status = 'taken' AND started_at IS NOT NULL AND ended_at IS NULL
    )sql";
    TRY(conn.execute(close_crashed, now));
    rt.worked_ms = TRY(worked_today(conn, now, break_ms));
    if (auto text = (*store)->read_setting("breaks_paused_until")) {
      auto until = parse_pause(*text);
      // A pause that has already run out is dropped.
      if (until && *until > static_cast<std::uint64_t>(now)) rt.paused_until = until;
    }
    if (auto text = (*store)->read_setting(kStopwatchFiredKey)) rt.stopwatch.fired = fired_from_text(*text);
  }
  app.breaks = std::make_shared<Shared>(std::move(rt), std::move(chime));
  return {};
}

}  // namespace breaks
