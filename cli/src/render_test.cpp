/*
 * Checks the terminal text by comparing whole outputs, spaces and line feeds included, against
 * fixed JSON replies. Most cases call a helper or view directly; others go through render::render,
 * which picks the view from a command and is given a flag for full output. Tests that print dates
 * set the time zone to UTC first and pass in a fixed clock or fixed instants, so results do not
 * depend on the machine. A change in column spacing, rounding or wording will show up here as a
 * failed comparison.
 */
#include "render.h"

#include <gtest/gtest.h>

#include "kelo_test_support.h"
#include "render_catalog.h"
#include "render_helpers.h"
#include "render_status.h"

namespace {

using kelo_testing::ScopedEnv;
using kelo_testing::utc_ms;

// The parse result is unwrapped without a check, so a literal passed here must be valid JSON.
json::Value J(const char* text) { return json::parse(text).value(); }

TEST(RenderHelpers, SmallFormats) {
  // The pairs sit on both sides of each unit change: 59,999 ms still shows seconds and 60,000 ms
  // shows minutes. 7,530,000 ms is 2 hours, 5 minutes and 30 seconds, which proves that seconds
  // are dropped and minutes get two digits. 25 hours stay hours.
  const std::pair<std::uint64_t, const char*> durations[] = {
      {0, "0s"},
      {59'999, "59s"},
      {60'000, "1m"},
      {3'599'999, "59m"},
      {3'600'000, "1h 00m"},
      {7'530'000, "2h 05m"},
      {90'000'000, "25h 00m"},
  };
  for (const auto& [ms, text] : durations) EXPECT_EQ(render::fmt_duration(ms), text) << ms;

  // Tab and line feed each become a space, while the carriage return stays.
  EXPECT_EQ(render::clip("a\tb\nc\r", 50), "a b c\r");
  // The ellipsis counts towards the limit: 60 characters cut to 50 are 49 and the mark. A text of
  // exactly 50 is left alone.
  EXPECT_EQ(render::clip(std::string(60, 'x'), 50), std::string(49, 'x') + "\u2026");
  EXPECT_EQ(render::clip(std::string(50, 'x'), 50), std::string(50, 'x'));
  // Each é takes two bytes, so this fails if the limit is applied to bytes: three characters with
  // a limit of 2 must leave one é and the mark.
  EXPECT_EQ(render::clip("\u00e9\u00e9\u00e9", 2), "\u00e9\u2026");

  // The four cases cover a long id, an id shorter than eight characters, an object carrying the
  // id, and an id that is a number, which yields an empty text.
  EXPECT_EQ(render::short_id(J(R"("01a28198-9241-7a2a-8b63-a584168a4f10")")), "168a4f10");
  EXPECT_EQ(render::short_id(J(R"("ab12c")")), "ab12c");
  EXPECT_EQ(render::short_id(J(R"({"id":"0123456789"})")), "23456789");
  EXPECT_EQ(render::short_id(J(R"({"id":5})")), "");

  EXPECT_EQ(render::entry_count(J("[]")), "0 entries");
  EXPECT_EQ(render::entry_count(J("[1]")), "1 entry");
  EXPECT_EQ(render::entry_count(J("[1,2]")), "2 entries");
  // An object is not an array, so it counts as one entry even when it is empty.
  EXPECT_EQ(render::entry_count(J("{}")), "1 entry");

  EXPECT_EQ(render::text(J("null")), "");
  EXPECT_EQ(render::text(J(R"("x")")), "x");
  // Shows both effects of the sorted form: a moves ahead of b and the space inside the array
  // disappears. The next check shows that json_text keeps the quotes of a string, which text
  // removes.
  EXPECT_EQ(render::text(J(R"({"b":1,"a":[1, 2]})")), R"({"a":[1,2],"b":1})");
  EXPECT_EQ(render::json_text(J(R"("x")")), R"("x")");

  // Zero and false are real values and must be printed; only null and the empty text drop the
  // line. The last label has 17 characters and exceeds the padded width, so its value follows the
  // colon directly.
  std::string lines;
  render::field_line(lines, "Status", J("0"));
  render::field_line(lines, "Billable", J("false"));
  render::field_line(lines, "Empty", J(R"("")"));
  render::field_line(lines, "Missing", J("null"));
  render::field_line(lines, "Description", J(R"("d")"));
  render::field_line(lines, "A long label here", J(R"("v")"));
  EXPECT_EQ(lines, "  Status:      0\n  Billable:    false\n  Description: d\n  A long label here:v\n");

  // Separators at the start still upper-case the next character, however many there are, and one
  // at the end is dropped. A segment already in camel case is unchanged, and ß grows to two
  // letters.
  const std::pair<const char*, const char*> segments[] = {{"work-minutes", "workMinutes"},
                                                          {"work_minutes", "workMinutes"},
                                                          {"workMinutes", "workMinutes"},
                                                          {"--x", "X"},
                                                          {"a-", "a"},
                                                          {"x-\u00df", "xSS"}};
  for (const auto& [in, out] : segments) EXPECT_EQ(kelo::camel_segment(in), out) << in;

  // The empty name checks the hash's start value and the emoji checks the surrogate pair. Changing
  // the palette order or the hash breaks these pairs.
  const std::pair<const char*, const char*> colors[] = {
      {"", "#56c2b1"}, {"a", "#75a4e5"}, {"Deep work", "#e4817d"}, {"\U0001F600", "#52b788"}};
  for (const auto& [name, color] : colors) EXPECT_EQ(render::default_color(name), color) << name;
}

TEST(RenderHelpers, ControlCharactersShowAsEscapes) {
  // The NUL case passes its length of 7, as a plain literal would stop at the zero byte. The CSI
  // literal is split in two because a hex escape takes in the digits that follow, so "31" would
  // join it. The last case shows two limits: 0xC2 0xA0 lies just above the escaped range, and a
  // 0xC2 with nothing after it is copied as it is.
  const std::pair<std::string, std::string> cases[] = {
      {"plain \u00e9 \u2026", "plain \u00e9 \u2026"},
      {"\x1b[31mred\x1b[0m", "\\x1b[31mred\\x1b[0m"},
      {"tab\tand\nline", "tab\tand\nline"},
      {std::string("nul\0cr\r", 7), "nul\\x00cr\\x0d"},
      {"del\x7f", "del\\x7f"},
      {"csi\xc2\x9b"
       "31m nel\xc2\x85",
       "csi\\u009b31m nel\\u0085"},
      {"nbsp\xc2\xa0 broken\xc2", "nbsp\xc2\xa0 broken\xc2"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(render::escape_controls(in), out) << in;
}

// With no rows the widths come from the headers alone, and the empty last header must not leave
// spaces behind. In the second table é is padded to the three columns of "abc", and an empty
// middle cell still takes its width.
TEST(RenderHelpers, TablesPadByCharactersAndCutTrailingBlanks) {
  std::string out;
  render::table(out, {"CATEGORY", "WORK", "BILLABLE", ""}, {});
  EXPECT_EQ(out, "CATEGORY  WORK  BILLABLE\n");
  out.clear();
  render::table(out, {"A", "B", "C"}, {{"\u00e9", "x", ""}, {"abc", "", "z"}});
  EXPECT_EQ(out, "A    B  C\n\u00e9    x\nabc     z\n");
}

// The inner title and url sit in an object within an array within an object within an array, so
// the recursion must pass through both kinds of container. The neighbouring domain and app must
// survive.
TEST(RenderHelpers, RedactRemovesTitlesAndAddressesAtEveryDepth) {
  json::Value v =
      J(R"({"title":"t","a":[{"b":[{"title":"x","url":"u","domain":"d"}]}],"titles":[1],"app":"A"})");
  render::redact(v);
  EXPECT_EQ(json::dump_sorted(v), R"({"a":[{"b":[{"domain":"d"}]}],"app":"A"})");
}

// Capture that cannot record says so in the state phrase, whatever the
// flags say, and keeps its words (a reason may hold a colon or a command).
TEST(RenderStatus, ACaptureProblemReplacesTheStatePhrase) {
  struct Case {
    const char* activity;
    const char* first_line;
  };
  // The first two cases set both flags, so the problem must replace "tracking". In the third,
  // capture is disabled and the problem must still win over "tracking is off". The last has a null
  // problem, which must leave the ordinary phrase in place.
  const Case cases[] = {
      {R"({"captureEnabled":true,"trackingActive":true,"captureProblem":"capture unavailable: no desktop display was found"})",
       "Hourlark 0.9.12 is running, capture unavailable: no desktop display was found.\n"},
      {R"({"captureEnabled":true,"trackingActive":true,"captureProblem":"not recording: the disk is full"})",
       "Hourlark 0.9.12 is running, not recording: the disk is full.\n"},
      {R"({"captureEnabled":false,"captureProblem":"capture unavailable: the display went away"})",
       "Hourlark 0.9.12 is running, capture unavailable: the display went away.\n"},
      {R"({"captureEnabled":true,"trackingActive":true,"captureProblem":null,"captureSource":"X11"})",
       "Hourlark 0.9.12 is running, tracking.\n"},
  };
  for (const Case& c : cases) {
    std::string out;
    render::status(
        out,
        J((std::string(R"({"running":true,"appVersion":"0.9.12","activity":)") + c.activity + "}").c_str()),
        0);
    // Only the text up to the first line feed is compared, because the Today line follows it and
    // is not under test.
    EXPECT_EQ(out.substr(0, out.find('\n') + 1), c.first_line) << c.activity;
  }
}

TEST(RenderStatus, ShowsTheDayAndRunningTimers) {
  // Must be set before anything is formatted, since dates and clock times are shown in local time.
  ScopedEnv tz("TZ", "UTC");
  const std::int64_t now = utc_ms(2026, 9, 2, 12);
  const std::string started = std::to_string(now - 30'000);
  // Each value probes one rule. trackingActive is missing, so the state is "outside tracking
  // hours". The focus session has no label, so the app name is shown. 999 ms of focus is hidden
  // while 1,000 ms of breaks shows as "1s". Tea adds 30,000 to 120,000 ms and shows "2m"; the
  // paused timer is left out; the timer that starts a minute from now shows "0s" instead of
  // wrapping.
  json::Value reply = J((R"({"running":true,"appVersion":"0.9.12","pendingEntries":2,
    "activity":{"captureEnabled":true,"trackedMs":3900000,"focusMs":999,"breakMs":1000,
      "current":{"startedAt":)" +
                         std::to_string(now - 300'000) +
                         R"(,"kind":"focus","label":null,"app":"Editor","title":"main.cpp - kelo"}},
    "timers":[{"label":"Tea","startedAt":)" +
                         started + R"(,"accumulatedMs":120000},
              {"label":"Paused","startedAt":null,"accumulatedMs":5000},
              {"label":"Future","startedAt":)" +
                         std::to_string(now + 60'000) + R"(,"accumulatedMs":0}]})")
                            .c_str());
  std::string out;
  render::status(out, reply, now);
  EXPECT_EQ(out,
            "Hourlark 0.9.12 is running, outside tracking hours.\n"
            "Now:    Editor - main.cpp - kelo, 5m\n"
            "Today:  1h 05m tracked, 1s on breaks, 2 entries to review\n"
            "Timers: Tea 2m, Future 0s\n");

  // A null command shows the status view. With the full flag off the window title is gone while
  // the app name and elapsed time stay, unlike the direct call above.
  std::string redacted;
  render::render(redacted, nullptr, reply, false, now);
  EXPECT_NE(redacted.find("Now:    Editor, 5m\n"), std::string::npos) << redacted;

  // When stopped, the Now line is absent but Today still appears with zero tracked time. One
  // pending entry uses the singular, and with no timers in the reply there is no Timers line.
  std::string stopped;
  render::status(
      stopped,
      J(R"({"running":false,"appVersion":"0.9.12","pendingEntries":1,"activity":{"captureEnabled":false}})"),
      now);
  EXPECT_EQ(stopped,
            "Hourlark 0.9.12 is not running; nothing new is being tracked.\n"
            "        Start it with `kelo app start`.\n"
            "Today:  0s tracked, 1 entry to review\n");
}

TEST(RenderStatus, EntriesTableWithNamesClippingAndTotals) {
  ScopedEnv tz("TZ", "UTC");
  const std::string start = std::to_string(utc_ms(2026, 9, 1, 9)),
                    end = std::to_string(utc_ms(2026, 9, 1, 10, 5));
  // The second entry swaps start and end, so it must show 0s and leave the total at 1h 05m. Its
  // project p2 has no name and shows as the id, while the first entry's null category is blank.
  // The tab in the description becomes a space, and the truncated flag adds the hint to the
  // footer.
  json::Value reply = J((R"({"entries":[
      {"id":"01a28198-9241-7a2a-8b63-a584168a4f10","startedAt":)" +
                         start + R"(,"endedAt":)" + end +
                         R"(,"status":"pending","projectId":"p1","categoryId":null,"description":"a\tb"},
      {"id":"e2","startedAt":)" +
                         end + R"(,"endedAt":)" + start +
                         R"(,"status":"approved","projectId":"p2","categoryId":"c1","description":"x"}],
    "names":{"p1":"Acme","c1":"Coding"},"truncated":true})")
                            .c_str());
  std::string out;
  render::entries_table(out, reply);
  EXPECT_EQ(out,
            "ID        DATE       TIME         DURATION  STATUS    PROJECT  CATEGORY  DESCRIPTION\n"
            "168a4f10  Tue Sep 1  09:00-10:05  1h 05m    pending   Acme               a b\n"
            "e2        Tue Sep 1  10:05-09:00  0s        approved  p2       Coding    x\n"
            "\n"
            "2 entries, 1h 05m total; more match, so narrow the range or raise --limit\n");
  // An empty list gives the message alone, with no header or total.
  std::string none;
  render::entries_table(none, J(R"({"entries":[]})"));
  EXPECT_EQ(none, "No entries in this range.\n");
}

TEST(RenderReport, GroupsByLabelAndOrdersByTotal) {
  ScopedEnv tz("TZ", "UTC");
  const auto d1 = utc_ms(2026, 9, 1), d2 = utc_ms(2026, 9, 2), d3 = utc_ms(2026, 9, 3);
  // Three edges enclose two day buckets, numbered 0 and 1.
  const std::string edges =
      "[" + std::to_string(d1) + "," + std::to_string(d2) + "," + std::to_string(d3) + "]";
  // p1 and p2 share the name Acme and must merge into one row of 1h 30m. q has no name and shows
  // as its key. One cell has no bucket, and one has bucket 7, beyond the two that exist.
  json::Value result = J((R"({"names":{"p1":"Acme","p2":"Acme","p3":"Zeta"},"boundaries":)" + edges + R"(,
    "cells":[
      {"key":"p3","bucket":0,"ms":600000,"entries":1,"billableMs":0},
      {"key":"q","bucket":1,"ms":600000,"entries":1,"billableMs":0},
      {"key":"p1","bucket":0,"ms":3600000,"entries":2,"billableMs":3600000},
      {"key":"p2","bucket":1,"ms":1800000,"entries":1,"billableMs":0},
      {"key":null,"ms":60000,"entries":1,"billableMs":0},
      {"key":"p3","bucket":7,"ms":999999,"entries":4,"billableMs":0}]})")
                             .c_str());
  // The cell without a bucket lands in the first day, and its null key is labelled "Uncategorized"
  // when grouping by category. The time in bucket 7 is not counted, so Zeta stays at 10m. The
  // total is 90 + 10 + 10 + 1 minutes, or 1h 51m.
  std::string per_day;
  render::report(per_day, kelo::ReportGroup::Category, kelo::ReportPeriod::Day, result);
  EXPECT_EQ(per_day,
            "GROUP          Tue 1   Wed 2  TOTAL\n"
            "Acme           1h 00m  30m    1h 30m\n"
            "Zeta           10m     -      10m\n"
            "q              -       10m    10m\n"
            "Uncategorized  1m      -      1m\n"
            "\n"
            "Total 1h 51m\n");
  // The same data without day columns. Zeta shows 5 entries because the cell in bucket 7 adds its
  // 4 entries though not its time. The null key is now labelled "All", and zero billable time
  // shows as a dash.
  std::string total;
  render::report(total, kelo::ReportGroup::None, kelo::ReportPeriod::Total, result);
  EXPECT_EQ(total,
            "GROUP  TIME    ENTRIES  BILLABLE\n"
            "Acme   1h 30m  3        1h 00m\n"
            "Zeta   10m     5        -\n"
            "q      10m     1        -\n"
            "All    1m      1        -\n"
            "\n"
            "Total 1h 51m\n");
  // Boundaries and names are missing here as well, so the empty case must not depend on them.
  std::string empty;
  render::report(empty, kelo::ReportGroup::Project, kelo::ReportPeriod::Total, J(R"({"cells":[]})"));
  EXPECT_EQ(empty, "No time in this range.\n");
}

TEST(RenderCatalog, EntryDetailProjectsClientsAndSettings) {
  ScopedEnv tz("TZ", "UTC");
  const std::string s = std::to_string(utc_ms(2026, 9, 1, 9)), e = std::to_string(utc_ms(2026, 9, 1, 9, 45));
  // The entry lasts 45 minutes and refers to a project with no name. Its empty description must
  // produce no line. A share of 42.5 rounds to "42%", the even neighbour, and a share that is a
  // text falls back to "0%".
  json::Value detail = J(
      (R"({"detail":{"entry":{"id":"e-1","startedAt":)" + s + R"(,"endedAt":)" + e +
       R"(,"status":"pending","projectId":"p9","categoryId":null,"billable":false,"source":"auto","description":""},
      "apps":[{"app":"Editor","durationMs":2700000,"percentage":42.5},{"app":"Term","durationMs":0,"percentage":"x"}],
      "titles":[{"app":"Editor","title":"secret","durationMs":60000}],
      "events":[{"at":)" +
       s + R"(,"kind":"created","actor":"system"}]},"names":{}})")
          .c_str());
  // Neither a command nor any data is given; the status view must still print its first line.
  std::string plain;
  render::render(plain, nullptr, json::Value(), false, 0);
  EXPECT_NE(plain.find("Hourlark"), std::string::npos);

  // The Show command leads render to the entry view. The reply holds titles, yet with the full
  // flag off the expected text has no Windows section.
  kelo::Command show{kelo::EntryCommand{kelo::EntryCommand::Show{"e-1"}}};
  std::string out;
  render::render(out, &show, detail, false, 0);
  EXPECT_EQ(out,
            "Entry e-1\n"
            "  Tue Sep 1 09:00-09:45, 45m\n"
            "  Status:      pending\n"
            "  Project:     p9\n"
            "  Category:    none\n"
            "  Billable:    no\n"
            "  Source:      auto\n"
            "\nApps\n"
            "APP     TIME  SHARE\n"
            "Editor  45m   42%\n"
            "Term    0s    0%\n"
            "\nHistory\n"
            "WHEN             EVENT    BY\n"
            "Tue Sep 1 09:00  created  system\n");
  // The same reply with the full flag on must add the Windows section, title included.
  std::string full;
  render::render(full, &show, detail, true, 0);
  EXPECT_NE(full.find("\nWindows\nAPP     TIME  TITLE\nEditor  1m    secret\n"), std::string::npos) << full;

  // A whole-number rate gets two decimals, and 0.125, an exact tie, rounds to 0.12. The null email
  // and the missing one both give blank cells, and only the client with an archivedAt value is
  // marked.
  std::string clients;
  render::clients_table(
      clients, J(R"([{"name":"Initech","email":null,"defaultRate":85,"currency":"EUR","archivedAt":5},
                                       {"name":"Acme","defaultRate":0.125}])"));
  EXPECT_EQ(clients,
            "CLIENT   EMAIL  RATE     CURRENCY\n"
            "Initech         85.00/h  EUR       archived\n"
            "Acme            0.12/h\n");

  // Zero statistics are printed because the stats object exists, while the null description gives
  // no line. The budget value keeps its single decimal, unlike the rate, which is padded to two.
  std::string project;
  render::project_detail(project,
                         J(R"({"project":{"name":"Acme","clientId":"c1","status":"active","hourlyRate":90,
      "billableDefault":true,"budgetKind":"hours","budgetValue":12.5,"budgetPeriod":"monthly","description":null},
      "stats":{"monthMs":0,"billableMonthMs":0,"unbilledMs":0,"totalMs":7200000},
      "rules":[{"matchKind":"path_prefix","pattern":"~/Code/acme","origin":"hint"}],"names":{"c1":"Initech"}})"));
  EXPECT_EQ(project,
            "Acme\n"
            "  Client:      Initech\n"
            "  Status:      active\n"
            "  Rate:        90.00/h\n"
            "  Billable:    yes\n"
            "  Budget:      12.5 hours (monthly)\n"
            "  This month:  0s, 0s billable, 0s ready to invoice\n"
            "  All time:    2h 00m\n"
            "\nRules\n"
            "MATCH        PATTERN      ORIGIN\n"
            "path_prefix  ~/Code/acme  hint\n");

  std::vector<std::pair<std::string, std::string>> pairs;
  // Covers sorted output from unsorted keys, a nested path, an empty object kept as a leaf, and an
  // array kept whole with the object inside it. The string value keeps its JSON quotes.
  render::flatten_settings("", J(R"({"c":"x","a":{"b":1,"e":{}},"l":[1,{"z":2}]})"), pairs);
  EXPECT_EQ(pairs, (std::vector<std::pair<std::string, std::string>>{
                       {"a.b", "1"}, {"a.e", "{}"}, {"c", "\"x\""}, {"l", "[1,{\"z\":2}]"}}));
  // The function appends, so the earlier pairs must be cleared for the check on an empty root to
  // mean anything.
  pairs.clear();
  render::flatten_settings("", J("{}"), pairs);
  EXPECT_TRUE(pairs.empty());
}

TEST(RenderDispatch, ShortConfirmationsByCommand) {
  struct Case {
    kelo::Command command;
    const char* data;
    const char* expected;
  };
  // Each case pairs a command with the smallest reply its message needs, and the command alone
  // decides how the reply is read. The split ids are shortened to their last eight characters, and
  // the deleted count is the length of the array. For settings, "breaks.work-minutes" must be
  // turned into "breaks.workMinutes" to find 45 in the reply, and a key that leads nowhere prints
  // null.
  const Case cases[] = {
      {{kelo::EntryCommand{kelo::EntryCommand::Split{}}},
       R"([{"id":"aaaaaaaa11111111"},{"id":"bbbbbbbb22222222"}])",
       "Split into 11111111 and 22222222.\n"},
      {{kelo::EntryCommand{kelo::EntryCommand::Rm{}}}, R"({"deleted":[1,2]})", "Deleted 2 entries.\n"},
      {{kelo::EntryCommand{kelo::EntryCommand::Export{}}},
       R"({"count":3,"path":"e.csv"})",
       "Wrote 3 entries to e.csv.\n"},
      {{kelo::Command::Review{}}, R"({"entries":[]})", "Nothing to review.\n"},
      {{kelo::AppCommand{kelo::AppCommand::Quit{}}},
       R"({"alreadyClosed":true})",
       "Hourlark was not running.\n"},
      {{kelo::AppCommand{kelo::AppCommand::Start{}}},
       R"({"launched":true,"tracking":true,"appVersion":"0.9.12"})",
       "Hourlark 0.9.12 is running in the background.\nTracking is on.\n"},
      {{kelo::TrackCommand{kelo::TrackCommand::Idle{5}}},
       R"({"idleThresholdMinutes":5})",
       "Time counts as idle after 5 minutes without input.\n"},
      {{kelo::TimerCommand{kelo::TimerCommand::List{}}},
       R"({})",
       "No timers. Create one with `kelo timers new <label>`.\n"},
      {{kelo::SettingsCommand{kelo::SettingsCommand::Set{"breaks.work-minutes", "45"}}},
       R"({"breaks":{"workMinutes":45}})",
       "breaks.workMinutes = 45\n"},
      {{kelo::SettingsCommand{kelo::SettingsCommand::Set{"nope.x", "1"}}},
       R"({"breaks":{}})",
       "nope.x = null\n"},
      {{kelo::ProjectCommand{kelo::ProjectCommand::Add{}}},
       R"({"name":"Acme","id":"p-1"})",
       "Saved project Acme (p-1).\n"},
      {{kelo::Command::Paths{}},
       R"({"configFile":"/c","dataDir":"/d","databaseFile":"/d/a"})",
       "Settings: /c\nData:     /d\nDatabase: /d/a\n"},
  };
  // The clock is 0 and the full flag is off for these cases. Each starts with a fresh string
  // because views append.
  for (const auto& c : cases) {
    std::string out;
    render::render(out, &c.command, J(c.data), false, 0);
    EXPECT_EQ(out, c.expected) << c.data;
  }
}

}  // namespace
