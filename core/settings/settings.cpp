/*
 * Converts the preferences between JSON and the plain records, and brings their values into range.
 * Reading starts from a default-constructed record and overwrites the fields it finds; writing
 * builds the objects key by key, with the nested records doing their own part. Reading does not
 * apply the limits: those live in Settings::sanitize alone, so a caller that takes settings from
 * outside has to pass them through it before relying on a range.
 */
#include "settings/settings.h"

#include "settings/parse_hhmm.h"
#include "util/try.h"
#include "util/unicode.h"
#include "util/uuid.h"

namespace settings {
namespace {

constexpr std::size_t kMaxPromptChars = 1000;
constexpr std::size_t kMaxMessageChars = 120;
constexpr std::size_t kMaxLabelChars = 40;
constexpr std::size_t kMaxSchedules = 12;

// Both bounds are inclusive and lo must not exceed hi. Callers name T, because a uint16_t field
// and int literals would not deduce to one type.
template <class T>
T clamp(T v, T lo, T hi) {
  return v < lo ? lo : (v > hi ? hi : v);
}

// Builds a string of its own before returning, so a field can be both the argument and the target
// of the assignment.
std::string cut(std::string_view text, std::size_t max_chars) {
  return std::string(util::truncate_scalars(text, max_chars));
}

}  // namespace

// ---- reading -----------------------------------------------------------------

json::Result<DaySchedule> DaySchedule::from_value(const json::Value& v) {
  DaySchedule d;
  TRY(json::Record("struct DaySchedule")
          .required("enabled", d.enabled)
          .required("start", d.start)
          .required("end", d.end)
          .read(v));
  return d;
}

// Once a trackingHours object is present it must be complete, down to each weekday. Leaving the
// whole object out of the settings is fine, because Settings::from_value then keeps the default.
json::Result<TrackingHours> TrackingHours::from_value(const json::Value& v) {
  TrackingHours t;
  TRY(json::Record("struct TrackingHours")
          .required("enabled", t.enabled)
          .required("perDay", t.perDay)
          .required("defaultStart", t.defaultStart)
          .required("defaultEnd", t.defaultEnd)
          .required("monday", t.monday)
          .required("tuesday", t.tuesday)
          .required("wednesday", t.wednesday)
          .required("thursday", t.thursday)
          .required("friday", t.friday)
          .required("saturday", t.saturday)
          .required("sunday", t.sunday)
          .read(v));
  return t;
}

json::Result<Weekdays> Weekdays::from_value(const json::Value& v) {
  // The member initialisers serve as the defaults for missing keys, so changing one in the header
  // also changes how existing files read.
  Weekdays w;
  TRY(json::Record("struct Weekdays")
          .defaulted("mon", w.mon)
          .defaulted("tue", w.tue)
          .defaulted("wed", w.wed)
          .defaulted("thu", w.thu)
          .defaulted("fri", w.fri)
          .defaulted("sat", w.sat)
          .defaulted("sun", w.sun)
          .read(v));
  return w;
}

json::Result<ScheduledBreak> ScheduledBreak::from_value(const json::Value& v) {
  // A missing id stays empty here and is filled by Settings::sanitize. The time is likewise taken
  // as text, so "noon" gets through this step and is replaced only there.
  ScheduledBreak b;
  TRY(json::Record("struct ScheduledBreak")
          .defaulted("id", b.id)
          .defaulted("label", b.label)
          .defaulted("at", b.at)
          .defaulted("minutes", b.minutes)
          .defaulted("days", b.days)
          .defaulted("enabled", b.enabled)
          .read(v));
  return b;
}

json::Result<BreakSettings> BreakSettings::from_value(const json::Value& v) {
  BreakSettings b;
  TRY(json::Record("struct BreakSettings")
          .defaulted("enabled", b.enabled)
          .defaulted("workMinutes", b.workMinutes)
          .defaulted("breakMinutes", b.breakMinutes)
          .defaulted("snoozeMinutes", b.snoozeMinutes)
          .defaulted("message", b.message)
          .defaulted("pauseStopwatches", b.pauseStopwatches)
          .defaulted("chime", b.chime)
          .defaulted("schedules", b.schedules)
          .read(v));
  return b;
}

json::Result<StopwatchReminder> StopwatchReminder::from_value(const json::Value& v) {
  StopwatchReminder r;
  TRY(json::Record("struct StopwatchReminder")
          .defaulted("enabled", r.enabled)
          .defaulted("afterMinutes", r.afterMinutes)
          .read(v));
  return r;
}

json::Result<Settings> Settings::from_value(const json::Value& v) {
  // Values are stored as read: a weeklyTargetHours of 500 comes back as 500 and becomes 168 only
  // in sanitize.
  Settings s;
  TRY(json::Record("struct Settings")
          .defaulted("theme", s.theme)
          .defaulted("accent", s.accent)
          .defaulted("shape", s.shape)
          .defaulted("sizeMode", s.sizeMode)
          .defaulted("closeBehavior", s.closeBehavior)
          .defaulted("trayEnabled", s.trayEnabled)
          .defaulted("retentionDays", s.retentionDays)
          .defaulted("aiSuggest", s.aiSuggest)
          .defaulted("autoAccept", s.autoAccept)
          .defaulted("autoAcceptPercent", s.autoAcceptPercent)
          .defaulted("aiCustomPrompt", s.aiCustomPrompt)
          .defaulted("weeklyTargetHours", s.weeklyTargetHours)
          .defaulted("trackingHours", s.trackingHours)
          .defaulted("breaks", s.breaks)
          .defaulted("stopwatchReminder", s.stopwatchReminder)
          .defaulted("notificationPlacement", s.notificationPlacement)
          .read(v));
  return s;
}

json::Result<Settings> Settings::from_value(const json::SortedValue& v) {
  // Converts to the ordered form first, so both kinds of value go through one list of fields and
  // cannot drift apart.
  return from_value(json::ordered(v));
}

json::Result<Settings> Settings::from_json(std::string_view text) {
  auto v = json::parse_text(text);
  // A text that does not parse ends here with the parser's own error, before any field is looked
  // at.
  if (!v) return std::unexpected(std::move(v).error());
  return from_value(*v);
}

// ---- writing -----------------------------------------------------------------

json::Value DaySchedule::to_value() const {
  // The order of these assignments is the order of the keys in the file, here and in the other
  // writers. A new field needs a line here and one in from_value, or it is lost on a save and
  // reload.
  json::Value v = json::Value::object();
  v["enabled"] = enabled;
  v["start"] = start;
  v["end"] = end;
  return v;
}

json::Value TrackingHours::to_value() const {
  json::Value v = json::Value::object();
  v["enabled"] = enabled;
  v["perDay"] = perDay;
  v["defaultStart"] = defaultStart;
  v["defaultEnd"] = defaultEnd;
  v["monday"] = monday.to_value();
  v["tuesday"] = tuesday.to_value();
  v["wednesday"] = wednesday.to_value();
  v["thursday"] = thursday.to_value();
  v["friday"] = friday.to_value();
  v["saturday"] = saturday.to_value();
  v["sunday"] = sunday.to_value();
  return v;
}

json::Value Weekdays::to_value() const {
  json::Value v = json::Value::object();
  v["mon"] = mon;
  v["tue"] = tue;
  v["wed"] = wed;
  v["thu"] = thu;
  v["fri"] = fri;
  v["sat"] = sat;
  v["sun"] = sun;
  return v;
}

json::Value ScheduledBreak::to_value() const {
  json::Value v = json::Value::object();
  v["id"] = id;
  v["label"] = label;
  v["at"] = at;
  v["minutes"] = minutes;
  v["days"] = days.to_value();
  v["enabled"] = enabled;
  return v;
}

json::Value BreakSettings::to_value() const {
  json::Value v = json::Value::object();
  v["enabled"] = enabled;
  v["workMinutes"] = workMinutes;
  v["breakMinutes"] = breakMinutes;
  v["snoozeMinutes"] = snoozeMinutes;
  v["message"] = message;
  v["pauseStopwatches"] = pauseStopwatches;
  v["chime"] = chime;
  // Built as an array up front, so a record without schedules writes [] instead of leaving the key
  // out.
  json::Value list = json::Value::array();
  for (const auto& s : schedules) list.push_back(s.to_value());
  v["schedules"] = std::move(list);
  return v;
}

json::Value StopwatchReminder::to_value() const {
  json::Value v = json::Value::object();
  v["enabled"] = enabled;
  v["afterMinutes"] = afterMinutes;
  return v;
}

json::Value Settings::to_ordered_value() const {
  json::Value v = json::Value::object();
  // Enumerations are written as their words, not their numbers, so reordering the enumerators does
  // not change the meaning of a saved file.
  v["theme"] = word(theme);
  v["accent"] = word(accent);
  v["shape"] = word(shape);
  v["sizeMode"] = word(sizeMode);
  v["closeBehavior"] = word(closeBehavior);
  v["trayEnabled"] = trayEnabled;
  v["retentionDays"] = retentionDays;
  v["aiSuggest"] = word(aiSuggest);
  v["autoAccept"] = autoAccept;
  v["autoAcceptPercent"] = autoAcceptPercent;
  v["aiCustomPrompt"] = aiCustomPrompt;
  v["weeklyTargetHours"] = weeklyTargetHours;
  v["trackingHours"] = trackingHours.to_value();
  v["breaks"] = breaks.to_value();
  v["stopwatchReminder"] = stopwatchReminder.to_value();
  v["notificationPlacement"] = word(notificationPlacement);
  return v;
}

// Only this form is sorted. The nested to_value() members keep declaration order, and the sorting
// is applied once to the finished tree.
json::SortedValue Settings::to_value(const Settings& s) { return json::sorted(s.to_ordered_value()); }

std::string Settings::to_json() const { return json::dump_pretty(to_ordered_value()); }

// ---- limits ------------------------------------------------------------------

Settings Settings::sanitize(Settings s) {
  // Only an upper limit, because 0 has its own meaning (keep everything) and must survive.
  s.retentionDays = std::min<std::uint32_t>(s.retentionDays, 3650);
  s.weeklyTargetHours = clamp<std::uint16_t>(s.weeklyTargetHours, 1, 168);
  // Both ends are allowed: 20 becomes 50, 95 stays, and 120 becomes 100.
  s.autoAcceptPercent = clamp<std::uint8_t>(s.autoAcceptPercent, 50, 100);
  s.aiCustomPrompt = cut(s.aiCustomPrompt, kMaxPromptChars);

  TrackingHours& t = s.trackingHours;
  // The defaults are normalised before the loop because it may copy them into each day. Start and
  // end are not compared, since an end before the start is a valid span over midnight.
  t.defaultStart = normalize_hhmm(t.defaultStart, "07:00");
  t.defaultEnd = normalize_hhmm(t.defaultEnd, "19:00");
  for (DaySchedule* day :
       {&t.monday, &t.tuesday, &t.wednesday, &t.thursday, &t.friday, &t.saturday, &t.sunday}) {
    day->start = normalize_hhmm(day->start, "07:00");
    day->end = normalize_hhmm(day->end, "19:00");
    // With perDay off, each day is replaced as a whole: its own times are lost and a switched-off
    // day is on again. Code that reads a single day therefore needs no look at perDay.
    if (!t.perDay) *day = DaySchedule{true, t.defaultStart, t.defaultEnd};
  }

  BreakSettings& b = s.breaks;
  // Only 5, 10 and 15 are kept; anything else becomes 5 and not the nearest choice, so 14 gives 5.
  if (b.snoozeMinutes != 5 && b.snoozeMinutes != 10 && b.snoozeMinutes != 15) b.snoozeMinutes = 5;
  // The order matters: trimming first keeps leading blanks from using up the 120, and the last
  // trim removes a blank that the cut left at the end.
  b.message = std::string(util::trim_end(util::truncate_scalars(util::trim(b.message), kMaxMessageChars)));
  // Keeps the first 12 in their order and drops the rest.
  if (b.schedules.size() > kMaxSchedules) b.schedules.resize(kMaxSchedules);
  for (ScheduledBreak& sb : b.schedules) {
    // An existing id is kept, so a schedule stays the same one across saves. A blank id gets a new
    // value on each call, so the returned record must be stored for the id to last.
    if (util::is_blank(sb.id)) sb.id = util::uuid_v7();
    sb.label = cut(util::trim(sb.label), kMaxLabelChars);
    // Tested after trimming, so a label of nothing but spaces also becomes "Break".
    if (sb.label.empty()) sb.label = "Break";
    // "9:5" becomes "09:05", while "noon" or "24:00" becomes "12:30".
    sb.at = normalize_hhmm(sb.at, "12:30");
    sb.minutes = clamp<std::uint16_t>(sb.minutes, 1, 180);
  }
  // A work time of 0 is raised to 15 and a break of 0 to 1, so neither length can be zero after
  // this.
  b.workMinutes = clamp<std::uint16_t>(b.workMinutes, 15, 180);
  b.breakMinutes = clamp<std::uint16_t>(b.breakMinutes, 1, 60);

  // The smallest delay is 30, so 0 does not switch the reminder off; that is what its enabled flag
  // is for.
  s.stopwatchReminder.afterMinutes = clamp<std::uint32_t>(s.stopwatchReminder.afterMinutes, 30, 720);
  return s;
}

}  // namespace settings
