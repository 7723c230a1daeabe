/*
 * Checks the settings record on its own, without touching the disk: how it is written, which JSON
 * it accepts or refuses, how sanitizing pulls fields into range, and whether a moment falls inside
 * the tracking hours. Expected results are mostly whole records or exact texts, so a changed
 * default, key order or message shows up here. Reading and sanitizing are tested apart because
 * reading alone lets out-of-range values through.
 */
#include "settings/settings.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <string>

#include "util/unicode.h"

namespace settings {
namespace {

// Every field away from its default.
Settings changed_settings() {
  Settings s;
  s.theme = Theme::Light;
  s.accent = Accent::Orange;
  s.shape = Shape::Sharper;
  s.sizeMode = SizeMode::VeryRelaxed;
  s.closeBehavior = CloseBehavior::Quit;
  s.trayEnabled = false;
  s.retentionDays = 30;
  s.aiSuggest = AiSuggest::Category;
  s.autoAccept = false;
  s.autoAcceptPercent = 80;
  // Quotes, a newline, a tab and a non-ASCII letter make the text round trip depend on correct
  // escaping.
  s.aiCustomPrompt = "Prefer \"client\" names\n\ttab é";
  s.weeklyTargetHours = 32;
  // Filled by position: two switches, the common start and end, then Monday to Sunday. The odd
  // minutes of Wednesday to Friday keep those days distinct, so a mix-up between them would not go
  // unnoticed.
  s.trackingHours = TrackingHours{false,
                                  true,
                                  "08:00",
                                  "17:30",
                                  {false, "09:00", "12:00"},
                                  {true, "22:00", "06:00"},
                                  {true, "08:00", "16:00"},
                                  {true, "08:01", "16:01"},
                                  {true, "08:02", "16:02"},
                                  {true, "10:00", "14:00"},
                                  {false, "00:00", "00:01"}};
  // The first schedule has an irregular pattern of days, so that swapped weekdays cannot cancel
  // out; the second keeps the default days.
  s.breaks = BreakSettings{false,
                           45,
                           10,
                           15,
                           "Stretch",
                           true,
                           true,
                           {ScheduledBreak{"id-1", "Lunch", "12:00", 45,
                                           Weekdays{false, true, false, true, false, true, true}, false},
                            ScheduledBreak{"id-2", "Tea", "16:00", 10, Weekdays{}, true}}};
  s.stopwatchReminder = StopwatchReminder{false, 240};
  s.notificationPlacement = NotificationPlacement::TopCenter;
  return s;
}

// The exact file text of the defaults: two-space indent, keys in declaration order, an empty list
// as [] and no newline at the end. A new field or a changed default has to be entered here too.
std::string default_file_text() {
  std::string days;
  // The seven days are alike, so they are generated. Each piece begins with the comma that ends
  // the line before it, which is why defaultEnd below has none.
  for (const char* day : {"monday", "tuesday", "wednesday", "thursday", "friday", "saturday", "sunday"})
    days += std::string(",\n    \"") + day +
            "\": {\n      \"enabled\": true,\n      \"start\": \"07:00\",\n      \"end\": \"19:00\"\n    }";
  return "{\n"
         "  \"theme\": \"dark\",\n"
         "  \"accent\": \"green\",\n"
         "  \"shape\": \"rounded\",\n"
         "  \"sizeMode\": \"normal\",\n"
         "  \"closeBehavior\": \"hide\",\n"
         "  \"trayEnabled\": true,\n"
         "  \"retentionDays\": 0,\n"
         "  \"aiSuggest\": \"categoryProject\",\n"
         "  \"autoAccept\": true,\n"
         "  \"autoAcceptPercent\": 95,\n"
         "  \"aiCustomPrompt\": \"\",\n"
         "  \"weeklyTargetHours\": 40,\n"
         "  \"trackingHours\": {\n"
         "    \"enabled\": true,\n"
         "    \"perDay\": false,\n"
         "    \"defaultStart\": \"07:00\",\n"
         "    \"defaultEnd\": \"19:00\"" +
         days +
         "\n  },\n"
         "  \"breaks\": {\n"
         "    \"enabled\": true,\n"
         "    \"workMinutes\": 50,\n"
         "    \"breakMinutes\": 5,\n"
         "    \"snoozeMinutes\": 5,\n"
         "    \"message\": \"\",\n"
         "    \"pauseStopwatches\": false,\n"
         "    \"chime\": false,\n"
         "    \"schedules\": []\n"
         "  },\n"
         "  \"stopwatchReminder\": {\n"
         "    \"enabled\": true,\n"
         "    \"afterMinutes\": 180\n"
         "  },\n"
         "  \"notificationPlacement\": \"bottomRight\"\n"
         "}";
}

TEST(SettingsJson, DefaultFileLayoutAndSortedValue) {
  EXPECT_EQ(Settings{}.to_json(), default_file_text());

  // The value form sorts its keys, unlike the file text: "accent" comes first here, "theme" there.
  // Inside a day, "end" likewise moves ahead of "start".
  json::SortedValue v = Settings::to_value(Settings{});
  std::string keys;
  for (const auto& [k, _] : v.items()) keys += k + " ";
  EXPECT_EQ(keys,
            "accent aiCustomPrompt aiSuggest autoAccept autoAcceptPercent breaks closeBehavior "
            "notificationPlacement retentionDays shape sizeMode stopwatchReminder theme "
            "trackingHours trayEnabled weeklyTargetHours ");
  EXPECT_EQ(json::dump(v["stopwatchReminder"]), R"({"afterMinutes":180,"enabled":true})");
  EXPECT_EQ(json::dump(v["trackingHours"]["monday"]), R"({"enabled":true,"end":"19:00","start":"07:00"})");

  // A schedule writes its keys in declaration order, its days as an object.
  EXPECT_EQ(json::dump(ScheduledBreak{"x", "Lunch", "12:00", 45, Weekdays{}, true}.to_value()),
            R"({"id":"x","label":"Lunch","at":"12:00","minutes":45,"days":{"mon":true,"tue":true,)"
            R"("wed":true,"thu":true,"fri":true,"sat":false,"sun":false},"enabled":true})");
}

TEST(SettingsJson, RoundTripsThroughValueAndText) {
  // The defaults alone would hide a field that is never written, since reading fills it in again;
  // the changed record exposes it.
  for (const Settings& s : {Settings{}, changed_settings()}) {
    auto from_value = Settings::from_value(Settings::to_value(s));
    ASSERT_TRUE(from_value) << from_value.error();
    EXPECT_EQ(*from_value, s);
    auto from_text = Settings::from_json(s.to_json());
    ASSERT_TRUE(from_text) << from_text.error();
    EXPECT_EQ(*from_text, s);
  }
}

// Holds a JSON text and the exact reason expected for refusing it.
struct Refused {
  std::string text;
  std::string reason;
};

TEST(SettingsJson, ReadingFailures) {
  // The array form of the record with one element too many: twelve simple values, the tracking
  // hours, two empty objects, the placement and a surplus 1 make 17 where 16 fit. The tracking
  // hours are spelled out because they have required keys, whereas {} is enough for the two
  // objects after them.
  std::string seventeen =
      "[\"dark\",\"green\",\"rounded\",\"normal\",\"hide\",true,0,\"category\",true,95,"
      "\"\",40," +
      Settings::to_value(Settings{})["trackingHours"].dump() + ",{},{},\"topLeft\",1]";
  // The wording depends on the kind of mismatch: 256 is an integer that does not fit u8, so it is
  // an invalid value, while 95.0 and "95" are invalid types. A nested failure gives only the
  // innermost reason, without the path to it.
  const Refused cases[] = {
      {R"({"trackingHours":{}})", "missing field `enabled`"},
      {R"({"trackingHours":{"enabled":true}})", "missing field `perDay`"},
      {R"({"autoAcceptPercent":256})", "invalid value: integer `256`, expected u8"},
      {R"({"autoAcceptPercent":-1})", "invalid value: integer `-1`, expected u8"},
      {R"({"autoAcceptPercent":95.0})", "invalid type: floating point `95.0`, expected u8"},
      {R"({"autoAcceptPercent":"95"})", "invalid type: string \"95\", expected u8"},
      {R"({"weeklyTargetHours":65536})", "invalid value: integer `65536`, expected u16"},
      {R"({"retentionDays":4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"aiCustomPrompt":null})", "invalid type: null, expected a string"},
      {R"({"trayEnabled":1})", "invalid type: integer `1`, expected a boolean"},
      {R"({"theme":"Dark"})", "unknown variant `Dark`, expected one of `system`, `light`, `dark`"},
      {R"({"theme":{"dark":1}})", "invalid type: integer `1`, expected unit"},
      {R"({"theme":{}})", "invalid value: map, expected map with a single key"},
      {R"({"theme":3})", "invalid type: integer `3`, expected string or map"},
      {R"({"shape":"round"})", "unknown variant `round`, expected `rounded` or `sharper`"},
      {R"({"notificationPlacement":"middle"})",
       "unknown variant `middle`, expected one of `topLeft`, `topRight`, `centerMiddle`, `topCenter`, "
       "`bottomLeft`, `bottomRight`"},
      {R"({"breaks":{"schedules":{}}})", "invalid type: map, expected a sequence"},
      {R"({"breaks":{"schedules":[{"days":{"sat":"yes"}}]}})",
       "invalid type: string \"yes\", expected a boolean"},
      {R"({"stopwatchReminder":5})", "invalid type: integer `5`, expected struct StopwatchReminder"},
      {R"("dark")", "invalid type: string \"dark\", expected struct Settings"},
      {seventeen, "invalid length 17, expected fewer elements in array"},
      {R"({"theme":"light","theme":"light"})", "duplicate field `theme`"},
      {R"({"breaks":{"chime":true,"chime":false}})", "duplicate field `chime`"},
  };
  for (const auto& c : cases) {
    auto r = Settings::from_json(c.text);
    // ASSERT, because asking a successful result for its error is not allowed.
    ASSERT_FALSE(r) << c.text;
    EXPECT_EQ(r.error(), c.reason) << c.text;
  }
  // Text-only failures.
  for (const std::string text :
       {"\xEF\xBB\xBF{}", "{\"theme\":\"dark\"", "{} {}", "{\"aiCustomPrompt\":\"\xFF\"}"})
    EXPECT_FALSE(Settings::from_json(text)) << text;
}

TEST(SettingsJson, ReadingDefaultsAndAlternativeForms) {
  EXPECT_EQ(Settings::from_json("{}"), Settings{});
  // An empty array is a record with all its elements left out, so it equals {}.
  EXPECT_EQ(Settings::from_json(" \n[] \n"), Settings{});

  // Names the record does not know are skipped whatever they hold, and may even repeat; a repeated
  // known name is refused.
  auto light = Settings::from_json(R"({"theme":"light","nested":[[1,{"a":null}]],"nested":1})");
  ASSERT_TRUE(light) << light.error();
  Settings expected;
  expected.theme = Theme::Light;
  EXPECT_EQ(*light, expected);

  // Mixes the accepted spellings: a variant as a one-key object, structs as arrays, and an object
  // among array elements with its keys in another order.
  auto s = Settings::from_json(R"({"theme":{"dark":null},"notificationPlacement":"centerMiddle",
      "stopwatchReminder":[false,30],"retentionDays":99999,"breaks":{"schedules":[{}]},
      "trackingHours":[true,true,"1:00","2:00",[true,"a","b"],[true,"a","b"],[true,"a","b"],
                       [true,"a","b"],[true,"a","b"],[true,"a","b"],{"end":"b","start":"a","enabled":false}]})");
  ASSERT_TRUE(s) << s.error();
  EXPECT_EQ(s->theme, Theme::Dark);
  // "centerMiddle" is accepted on input but turns into topCenter while being read, so it is not
  // written out again.
  EXPECT_EQ(s->notificationPlacement, NotificationPlacement::TopCenter);
  EXPECT_EQ(s->stopwatchReminder, (StopwatchReminder{false, 30}));
  // Reading checks only the type; the cap of 3650 is applied by sanitize.
  EXPECT_EQ(s->retentionDays, 99999u);
  ASSERT_EQ(s->breaks.schedules.size(), 1u);
  // An empty object is a usable schedule, but its id stays blank until sanitize fills it in.
  EXPECT_EQ(s->breaks.schedules[0], (ScheduledBreak{"", "Break", "12:30", 30, Weekdays{}, true}));
  // "a" and "b" pass as times because reading takes any string there.
  EXPECT_EQ(s->trackingHours.sunday, (DaySchedule{false, "a", "b"}));
  EXPECT_EQ(json::dump(Settings::to_value(*s)["notificationPlacement"]), "\"topCenter\"");

  // An array may stop early only where the missing fields have defaults. StopwatchReminder reads
  // from [], while the next two cases, a day and the tracking hours, are refused for being short.
  EXPECT_EQ(Settings::from_json(R"({"stopwatchReminder":[]})")->stopwatchReminder, StopwatchReminder{});
  EXPECT_EQ(Settings::from_json(
                R"({"trackingHours":{"enabled":true,"perDay":false,"defaultStart":"","defaultEnd":"",
      "monday":[true,"a"]}})")
                .error(),
            "invalid length 2, expected struct DaySchedule with 3 elements");
  EXPECT_EQ(Settings::from_json(R"({"trackingHours":[true]})").error(),
            "invalid length 1, expected struct TrackingHours with 11 elements");
}

TEST(SettingsSanitize, BringsFieldsIntoRange) {
  // Nearly every field set here breaks a limit, so one pass covers them together. The input `s` is
  // kept unsanitized and is used again further down.
  Settings s;
  s.retentionDays = 99999;
  s.weeklyTargetHours = 0;
  s.autoAcceptPercent = 10;
  s.breaks.snoozeMinutes = 7;
  s.breaks.workMinutes = 5;
  s.breaks.breakMinutes = 0;
  s.stopwatchReminder.afterMinutes = 10;
  // "7:5" is a readable time and only gets padded to "07:05"; "25:00" is not one and gives way to
  // "19:00".
  s.trackingHours.defaultStart = "7:5";
  s.trackingHours.defaultEnd = "25:00";
  s.trackingHours.tuesday = DaySchedule{false, "09:00", "17:00"};
  // Shows that trimming comes before cutting: cut first, the limit of 120 would include the three
  // leading blanks and leave 117 letters.
  s.breaks.message = "  \t" + std::string(130, 'm') + " ";
  s.aiCustomPrompt = std::string(1001, 'p');
  // Thirteen schedules, one more than are kept. Only the first has a blank id; the others show
  // that a given id survives.
  for (int i = 0; i < 13; ++i)
    s.breaks.schedules.push_back(
        ScheduledBreak{i == 0 ? "   " : "keep " + std::to_string(i), "   ", "noon", 0, Weekdays{}, true});
  s.breaks.schedules[1].label = "  " + std::string(45, 'L');
  s.breaks.schedules[1].at = "9:05";
  s.breaks.schedules[1].minutes = 500;

  Settings out = Settings::sanitize(s);
  EXPECT_EQ(out.retentionDays, 3650u);
  EXPECT_EQ(out.weeklyTargetHours, 1);
  EXPECT_EQ(out.autoAcceptPercent, 50);
  EXPECT_EQ(out.breaks.snoozeMinutes, 5);
  EXPECT_EQ(out.breaks.workMinutes, 15);
  EXPECT_EQ(out.breaks.breakMinutes, 1);
  EXPECT_EQ(out.stopwatchReminder.afterMinutes, 30u);
  EXPECT_EQ(out.trackingHours.defaultStart, "07:05");
  EXPECT_EQ(out.trackingHours.defaultEnd, "19:00");
  // Without per-day hours every day follows the common hours.
  EXPECT_EQ(out.trackingHours.tuesday, (DaySchedule{true, "07:05", "19:00"}));
  EXPECT_EQ(out.breaks.message, std::string(120, 'm'));
  EXPECT_EQ(out.aiCustomPrompt.size(), 1000u);
  ASSERT_EQ(out.breaks.schedules.size(), 12u);
  EXPECT_EQ(out.breaks.schedules[0].id.size(), 36u);
  // In the text form of a UUID, index 14 follows eight digits, a dash, four digits and a dash, and
  // holds the version, here 7.
  EXPECT_EQ(out.breaks.schedules[0].id[14], '7');
  EXPECT_EQ(out.breaks.schedules[0].label, "Break");
  EXPECT_EQ(out.breaks.schedules[0].at, "12:30");
  EXPECT_EQ(out.breaks.schedules[0].minutes, 1);
  EXPECT_EQ(out.breaks.schedules[1].id, "keep 1");
  EXPECT_EQ(out.breaks.schedules[1].label, std::string(40, 'L'));
  EXPECT_EQ(out.breaks.schedules[1].at, "09:05");
  EXPECT_EQ(out.breaks.schedules[1].minutes, 180);
  // A second pass changes nothing, ids included.
  EXPECT_EQ(Settings::sanitize(out), out);
  EXPECT_EQ(Settings::sanitize(Settings{}), Settings{});

  // With perDay on, Tuesday keeps its own hours and its switch stays off. Its start is padded and
  // its unreadable end becomes "19:00".
  s.trackingHours.perDay = true;
  s.trackingHours.tuesday = DaySchedule{false, "9:00", "bad"};
  EXPECT_EQ(Settings::sanitize(s).trackingHours.tuesday, (DaySchedule{false, "09:00", "19:00"}));
  // U+3000, the ideographic space, counts as blank, so nothing is left of this message.
  s.breaks.message = " \u3000 ";
  EXPECT_EQ(Settings::sanitize(s).breaks.message, "");
  std::string wide;
  // A thousand two-byte letters make 2000 bytes and still pass whole, so the limit of 1000 counts
  // characters, not bytes. The two blanks added at the end are trimmed before counting.
  for (int i = 0; i < 1000; ++i) wide += "\xC3\xA9";
  s.aiCustomPrompt = wide + "  ";
  EXPECT_EQ(Settings::sanitize(s).aiCustomPrompt, wide);
}

TEST(TrackingHours, ContainsTheLocalMinute) {
  const char* old_tz = getenv("TZ");
  // Copied because setenv may invalidate the pointer; after this, `old_tz` only tells whether the
  // variable was set.
  std::string saved = old_tz ? old_tz : "";
  setenv("TZ", "UTC", 1);
  // Makes the C library take up the new zone, so that local time equals UTC and the probes do not
  // depend on the machine.
  tzset();
  // 2024-01-01 was a Monday.
  const std::int64_t monday = 1704067200000;
  // Day 0 is Monday. For example, at(1, 12, 0) is 36 hours or 2160 minutes after `monday`, which
  // adds 129600000 milliseconds.
  const auto at = [&](int day, int hour, int minute) {
    return monday + ((day * 24 + hour) * 60 + minute) * 60000LL;
  };
  TrackingHours common;
  TrackingHours per_day;
  per_day.perDay = true;
  // Four special days: Tuesday is off, Wednesday runs past midnight, Thursday starts and ends at
  // the same minute, and Friday has an unreadable start. The last two contain no time at all in
  // the probes.
  per_day.tuesday = DaySchedule{false, "07:00", "19:00"};
  per_day.wednesday = DaySchedule{true, "22:00", "06:00"};
  per_day.thursday = DaySchedule{true, "09:00", "09:00"};
  per_day.friday = DaySchedule{true, "9am", "17:00"};
  TrackingHours off;
  off.enabled = false;
  // With tracking hours off, any moment should count as inside, so the unreadable start must not
  // matter.
  off.defaultStart = "bad";

  // The start belongs to the hours and the end does not: 07:00 is inside, 19:00 outside. For
  // Wednesday's 22:00 to 06:00, both 23:00 and 05:59 of that same Wednesday are inside, since a
  // day is judged by its own row alone. `hours` is a reference, so the records above must outlive
  // the array.
  struct Probe {
    const TrackingHours& hours;
    std::int64_t at;
    bool inside;
  } probes[] = {
      {common, at(0, 7, 0), true},   {common, at(0, 6, 59), false},  {common, at(0, 18, 59), true},
      {common, at(0, 19, 0), false}, {off, at(0, 3, 0), true},       {per_day, at(1, 12, 0), false},
      {per_day, at(2, 23, 0), true}, {per_day, at(2, 5, 59), true},  {per_day, at(2, 6, 0), false},
      {per_day, at(3, 9, 0), false}, {per_day, at(4, 12, 0), false}, {per_day, at(0, 12, 0), true},
  };
  for (const auto& p : probes) EXPECT_EQ(p.hours.contains(p.at), p.inside) << p.at;

  // An unset variable is removed again, not set to an empty text, and the second tzset brings the
  // C library back to the old zone for later tests.
  if (old_tz)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

}  // namespace
}  // namespace settings
