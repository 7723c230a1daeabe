// BreakRuntime: the break machinery's decisions as a pure state machine. It
// counts worked time, raises and holds back reminders, runs and ends breaks
// and turns long idle stretches into taken breaks; it never touches the
// database, windows or stopwatches: every decision returns BreakAction values
// that breaks::apply_actions carries out. Callers hold the runtime's lock
// (breaks::Shared) and carry the actions out before releasing it.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "activity/capture.h"
#include "breaks/break_state.h"
#include "breaks/stopwatch_reminders.h"
#include "settings/settings.h"

namespace breaks {

// Unix milliseconds.
using Millis = std::uint64_t;

inline constexpr Millis kGapResetMinMs = 10'001;
inline constexpr Millis kCountedGapMaxMs = 10'000;
inline constexpr Millis kNudgeAfterMs = 20'000;
inline constexpr Millis kMissedAfterPresentingMs = 1'800'000;
inline constexpr Millis kBackIdleMaxMs = 1'500;
inline constexpr Millis kAwayIdleMs = 30'000;
inline constexpr Millis kBreakGraceMs = 15'000;
inline constexpr Millis kBackConfirmMs = 120'000;
inline constexpr Millis kFinishedShownMs = 5'000;
inline constexpr int kImminentMinutes = 15;
inline constexpr const char* kCutShortNote = "The break was cut short";
inline constexpr const char* kBackNotePrefix = "Looks like you're back - break ended at ";

// The local calendar of an instant: days since 0001-01-01, minute of the day,
// weekday Monday 0 to Sunday 6.
struct LocalClock {
  std::int64_t day = 0;
  int minute = 0;
  int weekday = 0;
  bool operator==(const LocalClock&) const = default;
};
// In the system's time zone; the epoch's values when it cannot be converted.
LocalClock local_clock(Millis now);

enum class HoldBack { Off, Busy, Paused, Presenting };

enum class RecordStatus { Taken, Skipped, Missed };
std::string_view status_word(RecordStatus status);

// One row of `breaks`.
struct BreakRecord {
  std::optional<Millis> due_at;
  std::optional<Millis> started_at;
  std::optional<Millis> ended_at;
  std::optional<std::int64_t> segment_id;
  std::string id;
  std::optional<std::string> schedule_id;
  RecordStatus status = RecordStatus::Taken;
  Millis planned_ms = 0;
  std::uint32_t snoozes = 0;
  BreakSource source = BreakSource::Manual;
  bool operator==(const BreakRecord&) const = default;
};

namespace action {
struct OpenBreak {
  BreakRecord row;
  std::string label;
  bool pause_stopwatches = false;
  bool operator==(const OpenBreak&) const = default;
};
struct CloseBreak {
  std::string id;
  std::vector<std::string> resume;  // stopwatch ids, in the order they paused
  Millis ended_at = 0;
  bool end_session = true;
  bool operator==(const CloseBreak&) const = default;
};
struct InsertRecord {
  BreakRecord record;
  bool operator==(const InsertRecord&) const = default;
};
struct UpdatePlanned {
  std::string id;
  Millis planned_ms = 0;
  bool operator==(const UpdatePlanned&) const = default;
};
struct Chime {
  bool operator==(const Chime&) const = default;
};
}  // namespace action

using BreakAction = std::variant<action::OpenBreak, action::CloseBreak, action::InsertRecord,
                                 action::UpdatePlanned, action::Chime>;
using Actions = std::vector<BreakAction>;

struct BreakReminder {
  std::string label;
  std::optional<std::string> schedule_id;
  Millis planned_ms = 0;
  Millis due_at = 0;
  Millis worked_ms = 0;
  Millis shown_at = 0;
  std::uint32_t snoozes = 0;
  bool nudged = false;
  BreakSource source = BreakSource::Interval;
  std::optional<Millis> snoozed_until;
};

struct PausedStopwatch {
  std::string id;
  std::string label;
};

struct RunningBreak {
  std::optional<std::int64_t> segment_id;
  std::optional<Millis> back_since;
  std::string id;
  std::string label;
  std::vector<PausedStopwatch> paused_stopwatches;
  Millis planned_ms = 0;
  Millis started_at = 0;
  BreakSource source = BreakSource::Manual;
};

struct FinishedBreak {
  std::string label;
  std::vector<std::string> resumed;
  std::optional<std::string> note;
  Millis planned_ms = 0;
  Millis started_at = 0;
  Millis ended_at = 0;
  Millis shown_until = 0;
};

struct IdleWatch {
  bool active = false;
  std::int64_t segment_id = 0;
  Millis since = 0;
};

// What the user asked for through a break command.
struct UserAction {
  enum class Kind { Start, Snooze, Skip, End, Extend, Expand };
  Kind kind = Kind::Start;
  std::uint32_t minutes = 0;  // Snooze and Extend
};

// One capture tick as the runtime sees it.
struct TickInput {
  Millis now = 0;
  const settings::BreakSettings& settings;
  const activity::CaptureStatus& status;
  LocalClock clock;
  bool screen_unavailable = false;
  bool presenting = false;
  // False while the desktop gives no idle reading: the idle time in `status`
  // is then no evidence of work or of being back.
  bool idle_known = true;
};

class BreakRuntime {
 public:
  Actions evaluate_tick(const TickInput& in);
  Actions apply_user_action(const UserAction& a, Millis now, const settings::BreakSettings& settings);
  // Ends the running break, if any.
  void finish_break(Millis at, bool end_session, std::optional<std::string> note, Actions& out);
  bool schedule_pending(const settings::ScheduledBreak& s, std::int64_t day, int weekday) const;
  BreakState state(Millis now, const settings::BreakSettings& settings, const LocalClock& clock) const;
  void pause_reminders(std::optional<Millis> until) { paused_until = until; }

  // Stopwatch reminders kept in the same record (see stopwatch_reminders.h).
  StopwatchReminders stopwatch;

  std::optional<Millis> last_tick;
  std::optional<std::int64_t> day;
  std::optional<Millis> inactive_since;
  IdleWatch idle_watch;
  std::optional<Millis> paused_until;
  std::optional<Millis> presenting_since;
  std::optional<BreakReminder> reminder;
  std::optional<RunningBreak> current;
  std::optional<FinishedBreak> finished;
  std::set<std::pair<std::string, std::int64_t>> handled;  // (schedule id, local day)
  Millis worked_ms = 0;
  std::optional<HoldBack> hold_back;

 private:
  std::optional<HoldBack> compute_hold_back(const TickInput& in) const;
  void note_idle(const TickInput& in, Millis break_ms, Actions& out);
  void evaluate_idle_stretch(const TickInput& in, Millis break_ms, Actions& out);
  const settings::ScheduledBreak* due_now(const settings::BreakSettings& s, const LocalClock& c) const;
  bool schedule_imminent(const settings::BreakSettings& s, const LocalClock& c) const;
  void decide(const TickInput& in, Millis break_ms, Actions& out);
};

// The minute of the day a schedule starts ("HH:MM"; malformed counts as 0)
// and its length.
int schedule_minute(const settings::ScheduledBreak& s);
Millis schedule_length(const settings::ScheduledBreak& s);
Millis break_length(const settings::BreakSettings& s);

}  // namespace breaks
