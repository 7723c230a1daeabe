/*
 * Starts and ends manual sessions. Both operations take the time once, change the open segment and
 * rebuild the recent entries under one hold of the store lock, then notify after the lock is gone.
 * A failed step returns its error before the notifications.
 */
#include "capture/sessions.h"

#include <fmt/format.h>

#include <algorithm>

#include "activity/clock.h"
#include "activity/store_entries.h"
#include "app/notifiers.h"
#include "util/try.h"
#include "util/unicode.h"

namespace lib {

namespace {

constexpr std::int64_t kRebuildSpanMs = 86'400'000;

// The last 24 hours' entries, the store lock held by the caller.
db::Result<bool> rebuild_recent(activity::ActivityStore& store, std::int64_t now) {
  // Early clock values would give a negative start, so the span is cut at 0.
  const std::int64_t since = now > kRebuildSpanMs ? now - kRebuildSpanMs : 0;
  return activity::build_entries(store, since, now, now);
}

// A session's start or end closes a block the AI worker may classify at once.
void after_change(App& app, bool entries_changed) {
  notify_activity_changed(app);
  if (entries_changed)
    notify_entries_changed(app);
  else
    wake_ai_worker(app);
}

}  // namespace

util::Result<void, std::string> begin_session(App& app, std::string_view kind,
                                              const std::optional<std::string>& label) {
  const std::int64_t now = std::max<std::int64_t>(activity::now_ms(), 0);
  bool entries_changed = false;
  {
    auto store = app.state().store.lock(kLockPoisoned);
    if (!store) return std::unexpected(store.error());
    // The kind is checked before the first write, so a refused kind leaves the open segment
    // running.
    if (kind != activity::kKindFocus && kind != activity::kKindBreak) {
      return std::unexpected(fmt::format("cannot start a session of kind {}", kind));
    }
    activity::ActivityStore& s = **store;
    std::optional<std::string> trimmed;
    if (label) {
      std::string t(util::trim(*label));
      if (!t.empty()) trimmed = std::move(t);
    }
    const std::string app_name = kind == activity::kKindFocus ? "Focus" : "Break";
    // The label doubles as the title: " Lunch " on a break gives app "Break" with title and label
    // "Lunch", while a blank label gives title "Break" and no label.
    TRY(s.begin_session(app_name, trimmed.value_or(app_name), kind, trimmed, now));
    entries_changed = TRY(rebuild_recent(s, now));
  }
  // Runs outside the block above, whose end releases the store lock.
  after_change(app, entries_changed);
  return {};
}

util::Result<void, std::string> end_session(App& app) {
  const std::int64_t now = std::max<std::int64_t>(activity::now_ms(), 0);
  bool entries_changed = false;
  {
    auto store = app.state().store.lock(kLockPoisoned);
    if (!store) return std::unexpected(store.error());
    activity::ActivityStore& s = **store;
    // This shares `now` with the rebuild, so the closed segment ends exactly where the rebuilt
    // span does.
    TRY(s.close_and_end_override(now));
    entries_changed = TRY(rebuild_recent(s, now));
  }
  after_change(app, entries_changed);
  return {};
}

}  // namespace lib
