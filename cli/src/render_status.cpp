/*
 * Turns the status reply into a few labelled lines and a list of entries into a table with a
 * total. The current time comes in as an argument and is not read here, so the same reply and time
 * give the same elapsed figures. Elapsed times and entry lengths are clamped at zero before any
 * unsigned subtraction. The status screen draws on the timer functions for its last line, and the
 * entries table on the shared table printer.
 */
#include "render_status.h"

#include <fmt/format.h>

#include "render_helpers.h"

namespace render {

namespace {

// Returns 0 for a start that is absent or in the future and for a negative clock. The sign test
// must come before the cast, or a negative now_ms would turn into a huge unsigned number.
std::uint64_t since(std::int64_t now_ms, const json::Value& started) {
  if (!is_unsigned(started)) return 0;
  const std::uint64_t start = started.get<std::uint64_t>();
  if (now_ms < 0 || static_cast<std::uint64_t>(now_ms) < start) return 0;
  return static_cast<std::uint64_t>(now_ms) - start;
}

// A timer counts as running when startedAt is present and not null; a paused one keeps only its
// accumulated time.
bool is_running(const json::Value& timer) {
  return timer.is_object() && !field(timer, "startedAt").is_null();
}

// The separator depends on out being non-empty, not on the position, so empty parts at the front
// add no separator.
std::string joined(const std::vector<std::string>& parts, std::string_view sep) {
  std::string out;
  for (const auto& p : parts) {
    if (!out.empty()) out += sep;
    out += p;
  }
  return out;
}

// The name a segment shows: a focus or break session's label, else its app.
std::string segment_name(const json::Value& current) {
  const auto& kind = field(current, "kind");
  const bool session =
      kind.is_string() && (kind.get<std::string>() == "focus" || kind.get<std::string>() == "break");
  const auto& label = field(current, "label");
  // A session without a text label falls through to the app name, and without an app the result is
  // empty.
  if (session && label.is_string()) return label.get<std::string>();
  const auto& app = field(current, "app");
  return app.is_string() ? app.get<std::string>() : std::string();
}

std::uint64_t entry_ms(const json::Value& entry) {
  const std::uint64_t start = unsigned_or_zero(field(entry, "startedAt"));
  const std::uint64_t end = unsigned_or_zero(field(entry, "endedAt"));
  return end > start ? end - start : 0;
}

}  // namespace

// For a paused timer the second term is 0. Tea with 120,000 ms accumulated and started 30,000 ms
// ago gives 150,000, shown as "2m".
std::uint64_t timer_elapsed_ms(const json::Value& timer, std::int64_t now_ms) {
  return unsigned_or_zero(field(timer, "accumulatedMs")) + since(now_ms, field(timer, "startedAt"));
}

std::vector<std::string> running_timers(const json::Value& timers, std::int64_t now_ms) {
  std::vector<std::string> out;
  if (!timers.is_array()) return out;
  for (const auto& t : timers) {
    if (!is_running(t)) continue;
    out.push_back(fmt::format("{} {}", text(field(t, "label")), fmt_duration(timer_elapsed_ms(t, now_ms))));
  }
  return out;
}

// The first part depends on running, but the Today line is printed in both cases, and the Timers
// line whenever a timer runs.
void status(std::string& out, const json::Value& reply, std::int64_t now_ms) {
  const bool running = is_true(field(reply, "running"));
  const auto& activity = field(reply, "activity");
  const std::string version = text(field(reply, "appVersion"));
  if (running) {
    // The phrase is settled from weakest to strongest: off, then active or outside hours if
    // capture is enabled, then any reported problem. The problem test must stay last, since it
    // overwrites the others even when capture is disabled.
    std::string state = "tracking is off";
    if (is_true(field(activity, "captureEnabled")))
      state = is_true(field(activity, "trackingActive")) ? "tracking" : "outside tracking hours";
    // What keeps capture from recording outranks what it would be doing.
    if (const auto& problem = field(activity, "captureProblem");
        problem.is_string() && !problem.get_ref<const std::string&>().empty()) {
      state = problem.get<std::string>();
    }
    out += fmt::format("Hourlark {} is running, {}.\n", version, state);
    const auto& current = field(activity, "current");
    if (current.is_object()) {
      std::string title_part;
      const auto& title = field(current, "title");
      // An absent or empty title adds nothing, so the line never shows a dangling dash. This is
      // also how a redacted reply prints without its title.
      if (title.is_string() && !title.get_ref<const std::string&>().empty())
        title_part = " - " + clip(title.get<std::string>(), 60);
      out += fmt::format("Now:    {}{}, {}\n", segment_name(current), title_part,
                         fmt_duration(since(now_ms, field(current, "startedAt"))));
    }
  } else {
    out += fmt::format("Hourlark {} is not running; nothing new is being tracked.\n", version);
    out += "        Start it with `kelo app start`.\n";
  }

  std::vector<std::string> today{
      fmt::format("{} tracked", fmt_duration(unsigned_or_zero(field(activity, "trackedMs"))))};
  // Less than a second would be shown as "0s", so focus and break parts appear only from 1,000 ms.
  // Tracked time is always listed, even at zero.
  if (const auto focus = unsigned_or_zero(field(activity, "focusMs")); focus > 999)
    today.push_back(fmt::format("{} focus", fmt_duration(focus)));
  if (const auto breaks = unsigned_or_zero(field(activity, "breakMs")); breaks > 999)
    today.push_back(fmt::format("{} on breaks", fmt_duration(breaks)));
  if (const auto pending = unsigned_or_zero(field(reply, "pendingEntries")); pending == 1) {
    today.push_back("1 entry to review");
  } else if (pending > 1) {
    today.push_back(fmt::format("{} entries to review", pending));
  }
  out += "Today:  " + joined(today, ", ") + "\n";

  const auto timers = running_timers(field(reply, "timers"), now_ms);
  if (!timers.empty()) out += "Timers: " + joined(timers, ", ") + "\n";
}

// Entries keep the order of the reply. The total adds the exact milliseconds and is cut to minutes
// once, so it can exceed the sum of the durations shown in the rows.
void entries_table(std::string& out, const json::Value& reply) {
  const auto& entries = field(reply, "entries");
  if (!entries.is_array() || entries.empty()) {
    out += "No entries in this range.\n";
    return;
  }
  const auto& names = field(reply, "names");
  std::vector<std::vector<std::string>> rows;
  std::uint64_t total = 0;
  for (const auto& e : entries) {
    const std::int64_t start = static_cast<std::int64_t>(unsigned_or_zero(field(e, "startedAt")));
    const std::int64_t end = static_cast<std::int64_t>(unsigned_or_zero(field(e, "endedAt")));
    // An entry that ends before it starts still prints both clock times but has length 0 and adds
    // nothing to the total.
    const std::uint64_t ms = entry_ms(e);
    total += ms;
    rows.push_back({short_id(field(e, "id")), fmt_day(start), fmt_clock(start) + "-" + fmt_clock(end),
                    fmt_duration(ms), text(field(e, "status")), name_for(field(e, "projectId"), names),
                    name_for(field(e, "categoryId"), names), clip(text(field(e, "description")), 50)});
  }
  table(out, {"ID", "DATE", "TIME", "DURATION", "STATUS", "PROJECT", "CATEGORY", "DESCRIPTION"}, rows);
  // The count covers the entries in this reply only. When the reply is marked truncated the footer
  // says that more match, since neither the count nor the total includes those.
  out += fmt::format(
      "\n{}, {} total{}\n", entry_count(entries), fmt_duration(total),
      is_true(field(reply, "truncated")) ? "; more match, so narrow the range or raise --limit" : "");
}

}  // namespace render
