/*
 * Drives BreakRuntime over a simulated clock and checks its decisions through returned actions,
 * public fields and the state() view. Sim holds everything a tick reads, so a case changes
 * settings, status or time and then ticks, and the next decision sees the change. Nothing here
 * carries actions out, so a case that needs their effect, such as a break's segment id, writes it
 * into the runtime by hand. Cases start with one bare tick as the reference from which later ticks
 * measure elapsed time. The expected times rest on the default settings: a reminder after 50
 * minutes of work and breaks of 5 minutes.
 */
#include "breaks/break_runtime.h"

#include <gtest/gtest.h>

#include <functional>

#include "settings/parse_hhmm.h"
#include "testing/time_zone.h"

// Cases name only the fields they are about.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace breaks {
namespace {

using testing_support::ScopedTimeZone;
using testing_support::utc_ms;

constexpr Millis kSecond = 1'000;
constexpr Millis kMinute = 60'000;

activity::OpenSegment segment(std::int64_t id, const char* kind, std::optional<std::string> label = {}) {
  return activity::OpenSegment{.id = id, .app = "App", .kind = kind, .label = std::move(label)};
}

// The break runtime driven tick by tick over a simulated clock, the way the
// capture loop drives it, with the store's view of the user under the test's
// control.
struct Sim {
  // local_clock reads the system's time zone, while the cases build instants with utc_ms. Pinning
  // UTC makes a schedule at "12:30" fall on utc_ms(2026, 3, 2, 12, 30) on any machine.
  ScopedTimeZone utc{"UTC"};
  BreakRuntime rt;
  settings::BreakSettings settings;
  // By default an ordinary activity segment is open, idle_ms is left unset and tracking is on, so
  // time passed between ticks counts as work until a case says otherwise.
  activity::CaptureStatus status{.current = segment(1, activity::kKindActivity),
                                 .idle_threshold_ms = 300'000,
                                 .capture_enabled = true,
                                 .in_tracking_hours = true,
                                 .tracking_active = true};
  Millis now = static_cast<Millis>(utc_ms(2026, 3, 2, 9, 0));  // a Monday
  bool presenting = false;
  bool screen_unavailable = false;
  Actions actions;  // everything returned so far

  // Evaluates the current instant without moving the clock, so a case can change the status and
  // see the reaction at the same `now`. The result is returned for checks on this tick and also
  // added to `actions` for checks over a whole run. Actions from apply_user_action bypass this
  // method and do not land in `actions`.
  Actions tick() {
    // TickInput keeps references to settings and status, which outlive the call. idle_known stays
    // at its default of true, so idle_ms is taken as a real reading.
    Actions out = rt.evaluate_tick(TickInput{.now = now,
                                             .settings = settings,
                                             .status = status,
                                             .clock = local_clock(now),
                                             .screen_unavailable = screen_unavailable,
                                             .presenting = presenting});
    actions.insert(actions.end(), out.begin(), out.end());
    return out;
  }
  // Ticks once a second for `span`, advancing the idle time when `idle` is set.
  void run(Millis span, bool idle = false, const std::function<bool()>& until = {}) {
    // The clock moves before each tick, so the last tick falls exactly at the old `now` plus
    // `span` when `span` is whole seconds. A tick at 09:00:00 followed by run(50 * kMinute -
    // kSecond) ends at 09:49:59.
    for (Millis t = 0; t < span; t += kSecond) {
      now += kSecond;
      // Idle time only grows here and is never cleared; a case sets status.idle_ms to 0 itself
      // when the user returns.
      if (idle) status.idle_ms += kSecond;
      tick();
      if (until && until()) return;
    }
  }
  // Switches the open segment only. The idle time is separate and must be set or advanced by the
  // case as well.
  void go_idle_into_segment(std::int64_t id) { status.current = segment(id, activity::kKindBreak, "Idle"); }
  std::vector<BreakRecord> records() const {
    std::vector<BreakRecord> r;
    for (const auto& a : actions) {
      // Only InsertRecord counts, which is how idle and missed breaks are reported. A break the
      // user starts arrives as OpenBreak and is not listed here.
      if (auto* ins = std::get_if<action::InsertRecord>(&a)) r.push_back(ins->record);
    }
    return r;
  }
  BreakState state() const { return rt.state(now, settings, local_clock(now)); }
};

settings::ScheduledBreak lunch(const char* at, std::uint16_t minutes) {
  return settings::ScheduledBreak{.id = "lunch", .label = "Lunch", .at = at, .minutes = minutes};
}

// Work reaches the limit at 09:50. A schedule up to kImminentMinutes (15) ahead holds the interval
// reminder back: 10:00 is 10 minutes away and does so, while 10:06 is 16 minutes away and does
// not.
TEST(BreakRuntime, IntervalReminderComesAtTheWorkLimitUnlessAScheduleIsClose) {
  struct Case {
    const char* name;
    std::optional<settings::ScheduledBreak> schedule;
    bool reminded_at_50;
  };
  const Case cases[] = {
      {"no schedule", std::nullopt, true},
      {"lunch 10 minutes after the limit", lunch("10:00", 30), false},
      {"lunch 1 minute after", lunch("09:51", 30), false},
      {"lunch 16 minutes after", lunch("10:06", 30), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Sim sim;
    if (c.schedule) sim.settings.schedules.push_back(*c.schedule);
    sim.tick();
    // One second short of the limit, to show that the reminder comes on the tick that reaches 50
    // minutes and not earlier.
    sim.run(50 * kMinute - kSecond);
    EXPECT_FALSE(sim.rt.reminder) << "49:59 of work";
    EXPECT_EQ(sim.rt.worked_ms, 50 * kMinute - kSecond);
    sim.run(kSecond);
    EXPECT_EQ(sim.rt.reminder.has_value(), c.reminded_at_50);
    if (c.reminded_at_50) {
      EXPECT_EQ(sim.rt.reminder->source, BreakSource::Interval);
      EXPECT_EQ(sim.state().phase, BreakPhase::Due);
      sim.run(20 * kSecond);
      EXPECT_EQ(sim.state().phase, BreakPhase::Nudge) << "collapses 20 s after it was shown";
    }
  }
}

// The window includes its first minute and excludes its last: 5 minutes at 12:30 are widened to
// 10, so 12:39 is due and 12:40 is not; 45 minutes last until 13:15, so 13:14 is still due.
TEST(BreakRuntime, ScheduledBreakComesDueInsideItsWindow) {
  struct Case {
    std::uint16_t minutes;
    const char* seen_at;  // first tick of the day
    bool due;
  };
  // A 5-minute schedule has a 10-minute window; a 45-minute one its length.
  const Case cases[] = {{5, "12:30", true},  {5, "12:39", true},   {5, "12:40", false},
                        {45, "13:14", true}, {45, "13:15", false}, {45, "12:29", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.minutes << " min seen at " << c.seen_at);
    Sim sim;
    sim.settings.schedules.push_back(lunch("12:30", c.minutes));
    // value() throws on a malformed time, so a typo in the table fails the case instead of testing
    // midnight.
    const int minute = settings::parse_hhmm(c.seen_at).value();
    sim.now = static_cast<Millis>(utc_ms(2026, 3, 2, minute / 60, minute % 60));
    sim.tick();
    ASSERT_EQ(sim.rt.reminder.has_value(), c.due);
    if (c.due) {
      EXPECT_EQ(sim.rt.reminder->source, BreakSource::Scheduled);
      EXPECT_EQ(sim.rt.reminder->planned_ms, c.minutes * kMinute);
    }
  }
}

// A gap is a jump of the clock with no ticks in between, as after a suspend. Up to
// kCountedGapMaxMs it is added to the work; above that it adds nothing, and it clears the work
// only when it is at least as long as a break. Six minutes therefore clear 20 minutes of work with
// a 5-minute break but leave them at 20 with a 10-minute one.
TEST(BreakRuntime, GapsBetweenTicks) {
  struct Case {
    const char* name;
    Millis gap;
    std::uint16_t break_minutes;
    Millis worked_after;
  };
  const Case cases[] = {
      {"10 s still counts as work", 10 * kSecond, 5, 20 * kMinute + 10 * kSecond},
      {"just over 10 s neither resets nor adds", 10 * kSecond + 1, 5, 20 * kMinute},
      {"6 min resets with a 5-min break", 6 * kMinute, 5, 0},
      {"6 min keeps the work with a 10-min break", 6 * kMinute, 10, 20 * kMinute},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Sim sim;
    sim.settings.breakMinutes = c.break_minutes;
    sim.tick();
    sim.run(20 * kMinute);
    sim.now += c.gap;
    sim.tick();
    EXPECT_EQ(sim.rt.worked_ms, c.worked_after);
  }
}

TEST(BreakRuntime, IdleStretchesCountAsBreaksFromTheBreakLength) {
  struct Case {
    const char* name;
    Millis idle_for;
    std::optional<BreakSource> recorded;
  };
  const Case cases[] = {{"4 minutes", 4 * kMinute, std::nullopt},
                        {"5 minutes", 5 * kMinute, BreakSource::Idle}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Sim sim;
    sim.status.idle_threshold_ms = 60'000;
    sim.tick();
    sim.run(10 * kMinute);
    // The store opens its idle segment once the threshold is reached, dated
    // back to when the input stopped.
    const Millis idle_start = sim.now;
    // The first idle minute passes while the activity segment is still open, matching the
    // 60-second threshold set above. The record must nevertheless start at idle_start, not at the
    // moment the segment changed.
    sim.run(kMinute, true);
    sim.go_idle_into_segment(7);
    sim.run(c.idle_for - kMinute, true);
    sim.status.idle_ms = 0;
    sim.status.current = segment(8, activity::kKindActivity);
    // The stretch is judged on the tick that sees the user back. That tick is one second after the
    // last idle one, which is the 1,000 ms of work expected below.
    sim.run(kSecond);
    const auto records = sim.records();
    if (!c.recorded) {
      EXPECT_TRUE(records.empty());
      EXPECT_GT(sim.rt.worked_ms, 0u);
      continue;
    }
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].source, *c.recorded);
    EXPECT_EQ(records[0].status, RecordStatus::Taken);
    EXPECT_EQ(records[0].planned_ms, 300'000u);
    // The record points at the idle segment 7, although segment 8 is already open when it is
    // written.
    EXPECT_EQ(records[0].segment_id, 7);
    EXPECT_EQ(records[0].started_at, idle_start);
    EXPECT_EQ(sim.rt.worked_ms, 1'000u) << "work counts afresh from the return";
  }
}

// What counts is the idle time inside the lunch, against half of its 45 minutes, 22.5. Idling runs
// from 12:24:59 to 12:54:59 or 12:49:59, so about 25 or 20 minutes overlap. The whole stretch is
// 30 or 25 minutes, both above the half, so measuring from the start of the idling would wrongly
// take the lunch in the second case.
TEST(BreakRuntime, IdleOverHalfOfAPendingLunchTakesTheLunch) {
  struct Case {
    Millis idle_minutes;
    BreakSource source;
    Millis planned;
    bool lunch_still_due;
  };
  const Case cases[] = {{25, BreakSource::Scheduled, 45 * kMinute, false},
                        {20, BreakSource::Idle, 5 * kMinute, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.idle_minutes << " idle minutes");
    Sim sim;
    sim.settings.schedules.push_back(lunch("12:30", 45));
    sim.now = static_cast<Millis>(utc_ms(2026, 3, 2, 12, 0));
    sim.tick();
    sim.run(30 * kMinute - kSecond);
    sim.go_idle_into_segment(9);
    // Starts at the 300-second threshold, as if input had stopped five minutes before 12:29:59, so
    // the user is already away when the lunch window opens at 12:30.
    sim.status.idle_ms = 300'000;
    sim.run(c.idle_minutes * kMinute, true);
    EXPECT_FALSE(sim.rt.reminder) << "no reminder while the user is away";
    sim.status.idle_ms = 0;
    sim.status.current = segment(10, activity::kKindActivity);
    // A bare tick, so the return falls on the same instant as the last idle tick and adds no time
    // to the overlap.
    sim.tick();
    const auto records = sim.records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].source, c.source);
    EXPECT_EQ(records[0].planned_ms, c.planned);
    // A lunch still pending comes due as soon as the user is back.
    EXPECT_EQ(sim.rt.reminder && sim.rt.reminder->source == BreakSource::Scheduled, c.lunch_still_due);
  }
}

TEST(BreakRuntime, PresentingHoldsTheReminderBackAndMissesItAfterHalfAnHour) {
  // Due while the user is presenting: held back for 30 minutes, then missed.
  Sim presenting;
  presenting.presenting = true;
  presenting.tick();
  presenting.run(50 * kMinute);
  EXPECT_FALSE(presenting.rt.reminder);
  EXPECT_EQ(presenting.rt.hold_back, HoldBack::Presenting);
  // The half hour runs from 09:50, when the reminder would have come, not from 09:00, when
  // presenting began. It is given up at 10:20.
  presenting.run(30 * kMinute - kSecond);
  EXPECT_TRUE(presenting.records().empty());
  presenting.run(kSecond);
  const auto records = presenting.records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].status, RecordStatus::Missed);
  EXPECT_EQ(records[0].source, BreakSource::Interval);
  // The missed record is dated to the tick that gives it up, 10:20, not to the 09:50 at which the
  // work limit was reached.
  EXPECT_EQ(records[0].due_at, presenting.now);
  EXPECT_EQ(presenting.rt.worked_ms, 0u);

  // Free again before the half hour: the reminder comes at once.
  Sim early;
  early.presenting = true;
  early.tick();
  // Ten minutes past the limit, well inside the half hour, so the reminder is still only held
  // back.
  early.run(60 * kMinute);
  early.presenting = false;
  early.run(kSecond);
  EXPECT_TRUE(early.rt.reminder);
  EXPECT_TRUE(early.records().empty());
}

// can_snooze turns false from the third snooze on, but that is advice for the view: the runtime
// accepts the fourth and counts it.
TEST(BreakRuntime, SnoozesAreCountedAndAFourthIsStillHonoured) {
  Sim sim;
  sim.settings.chime = true;
  sim.tick();
  sim.run(50 * kMinute);
  ASSERT_TRUE(sim.rt.reminder);
  for (std::uint32_t n = 1; n <= 4; ++n) {
    SCOPED_TRACE(testing::Message() << "snooze " << n);
    sim.rt.apply_user_action({.kind = UserAction::Kind::Snooze, .minutes = 5}, sim.now, sim.settings);
    auto state = sim.state();
    EXPECT_EQ(state.phase, BreakPhase::Idle);
    ASSERT_TRUE(state.reminder);
    EXPECT_EQ(state.reminder->snoozes, n);
    EXPECT_EQ(state.reminder->can_snooze, n < 3);
    EXPECT_EQ(state.snoozed_until, sim.now + 5 * kMinute);
    // A snooze while snoozed changes nothing.
    sim.rt.apply_user_action({.kind = UserAction::Kind::Snooze, .minutes = 15}, sim.now, sim.settings);
    EXPECT_EQ(sim.state().snoozed_until, sim.now + 5 * kMinute);
    // Drops the chime of the previous showing, so the count below covers this snooze alone.
    sim.actions.clear();
    sim.run(5 * kMinute);
    EXPECT_EQ(sim.state().phase, BreakPhase::Due) << "shown again when the snooze ends";
    EXPECT_EQ(sim.actions.size(), 1u) << "with the chime";
  }
}

TEST(BreakRuntime, BreaksStartEndAndComeBack) {
  Sim sim;
  sim.settings.pauseStopwatches = true;
  sim.tick();
  sim.run(50 * kMinute);
  auto start = sim.rt.apply_user_action({.kind = UserAction::Kind::Start}, sim.now, sim.settings);
  ASSERT_EQ(start.size(), 1u);
  const auto& open = std::get<action::OpenBreak>(start[0]);
  EXPECT_TRUE(open.row.due_at) << "the reminder's due time";
  EXPECT_EQ(open.row.source, BreakSource::Interval);
  EXPECT_TRUE(open.pause_stopwatches);
  EXPECT_TRUE(sim.rt.apply_user_action({.kind = UserAction::Kind::Start}, sim.now, sim.settings).empty())
      << "a second start changes nothing";
  // Set by hand because OpenBreak is not carried out here. The runtime needs the segment id to
  // recognise its own break in the status, and the stopwatches to name them when the break ends.
  sim.rt.current->segment_id = 20;
  sim.rt.current->paused_stopwatches = {{"t1", "Write"}, {"t2", "Read"}};
  sim.status.current = segment(20, activity::kKindBreak, "Break");
  // run() is called without `idle`, so this stays at 60 seconds throughout, above kAwayIdleMs, and
  // the user counts as away.
  sim.status.idle_ms = 60'000;

  sim.run(5 * kMinute);
  EXPECT_EQ(sim.state().phase, BreakPhase::Over) << "planned time up, the user not back yet";
  auto extend =
      sim.rt.apply_user_action({.kind = UserAction::Kind::Extend, .minutes = 5}, sim.now, sim.settings);
  // UpdatePlanned carries the new total, 5 + 5 = 10 minutes, not the minutes added.
  EXPECT_EQ(extend, (Actions{action::UpdatePlanned{.id = open.row.id, .planned_ms = 10 * kMinute}}));
  EXPECT_EQ(sim.state().phase, BreakPhase::OnBreak);

  // Back at the machine after the planned time: ends at once, resuming in order.
  sim.run(5 * kMinute);
  // Below kBackIdleMaxMs (1,500 ms), so the user counts as back, at the very instant the extended
  // time is up.
  sim.status.idle_ms = 500;
  auto back = sim.tick();
  ASSERT_EQ(back.size(), 1u);
  const auto& close = std::get<action::CloseBreak>(back[0]);
  EXPECT_EQ(close.resume, (std::vector<std::string>{"t1", "t2"}));
  EXPECT_TRUE(close.end_session);
  auto over = sim.state();
  EXPECT_EQ(over.phase, BreakPhase::Over);
  // An ended break has no id in the view, which tells it apart from a running one whose time is
  // up; both show the phase Over.
  EXPECT_FALSE(over.current->id);
  EXPECT_EQ(over.current->resumed_timers, (std::vector<std::string>{"Write", "Read"}));
  sim.now += 5 * kSecond;
  sim.tick();
  EXPECT_EQ(sim.state().phase, BreakPhase::Idle) << "the welcome-back view lasts 5 s";
}

TEST(BreakRuntime, ABreakWhoseSessionWasReplacedEndsCutShortAfterTheLastTick) {
  Sim sim;
  sim.tick();
  sim.rt.apply_user_action({.kind = UserAction::Kind::Start}, sim.now, sim.settings);
  sim.rt.current->segment_id = 20;
  sim.status.current = segment(20, activity::kKindBreak, "Break");
  // One minute with idle time at zero stays below kBackConfirmMs (two minutes), so the break is
  // still running when its segment is replaced.
  sim.run(kMinute);
  const Millis last = sim.now;
  sim.status.current = segment(21, activity::kKindFocus);
  sim.now += 3 * kSecond;
  auto out = sim.tick();
  ASSERT_EQ(out.size(), 1u);
  const auto& close = std::get<action::CloseBreak>(out[0]);
  // The end is dated one second after the last tick that still saw the break, not to the tick
  // three seconds later that noticed the change.
  EXPECT_EQ(close.ended_at, last + kSecond);
  EXPECT_FALSE(close.end_session);
  EXPECT_EQ(sim.state().current->note, std::string(kCutShortNote));
}

TEST(BreakRuntime, NextBreakPrefersTheEarliestCandidate) {
  Sim sim;
  sim.tick();
  sim.run(20 * kMinute);
  auto next = sim.state().next;
  ASSERT_TRUE(next);
  EXPECT_EQ(next->source, BreakSource::Interval);
  // The view rounds to the nearest half minute by adding 15 seconds before the integer division:
  // 09:50:14 would give 09:50:00 and 09:50:15 would give 09:50:30. Here 09:20 plus the 30 minutes
  // left is already 09:50:00.
  EXPECT_EQ(next->at, (sim.now + 30 * kMinute + 15'000) / 30'000 * 30'000);

  // state() reads the settings passed to it, so switching breaks off shows without another tick.
  sim.settings.enabled = false;
  EXPECT_FALSE(sim.state().next);

  // Lunch 10 minutes ahead: no interval candidate, the lunch is next.
  Sim noon;
  noon.settings.schedules.push_back(lunch("12:30", 30));
  noon.now = static_cast<Millis>(utc_ms(2026, 3, 2, 12, 20));
  noon.tick();
  auto lunch_next = noon.state().next;
  ASSERT_TRUE(lunch_next);
  EXPECT_EQ(lunch_next->source, BreakSource::Scheduled);
  EXPECT_EQ(lunch_next->at, noon.now + 10 * kMinute);

  noon.rt.pause_reminders(noon.now - 1);
  EXPECT_FALSE(noon.state().paused_until) << "a pause in the past is not shown";
}

}  // namespace
}  // namespace breaks
