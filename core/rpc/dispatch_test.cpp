/*
 * Drives the dispatcher through the fixture against a real state and store, without a socket. ok
 * runs an operation and gives the reply's data, fails gives its error, and both work offline
 * unless a RecordingHost is passed, which notes the hooks called on it. on_store puts rows in
 * directly where a test needs exact ids or times. Some tests call the services' resolve functions
 * themselves, since the operations depend on how those read a reference.
 */
#include "rpc/dispatch.h"

#include <gtest/gtest.h>

// Cases name only the fields they are about.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <fmt/format.h>

#include <cctype>
#include <fstream>
#include <sstream>

#include "activity/clock.h"
#include "rpc/rpc_test_support.h"
#include "services/resolve.h"
#include "testing/entry_rows.h"

namespace {

using rpc_testing::DispatchTest;
using rpc_testing::RecordingHost;
namespace op = rpc::op;

// Binary mode keeps the bytes as they are, so two reads can be compared exactly.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Entry ids made of hexadecimal digits and hyphens, differing in the tail.
std::string entry_id(const std::string& tail) { return "0190aaaa-0000-7000-8000-" + tail; }

// The whole text can be compared because keys come out in byte order: appVersion, dataDir,
// protocolVersion, running. The settings file lies under the configuration directory, not under
// the data directory.
TEST_F(DispatchTest, HelloAndPathsDependOnlyOnTheContext) {
  RecordingHost host;
  auto offline = ok(op::Hello{});
  EXPECT_EQ(json::dump(offline), R"({"appVersion":"0.9.12","dataDir":")" + data_dir() +
                                     R"(","protocolVersion":2,"running":false})");
  EXPECT_EQ(ok(op::Hello{}, &host)["running"], true);
  auto paths = ok(op::Paths{});
  EXPECT_EQ(paths["dataDir"], data_dir());
  EXPECT_EQ(paths["databaseFile"], data_dir() + "/activity.db");
  EXPECT_EQ(paths["configFile"], dir.file("config") + "/hourlark/settings.json");
}

// Quitting is used because a call would show in the host. Both records stay empty, so the refusal
// comes before the operation and before after_request.
TEST_F(DispatchTest, AnotherProtocolVersionRunsNothing) {
  RecordingHost host;
  auto r = run(op::AppQuit{}, &host, 1);
  ASSERT_FALSE(r.ok);
  EXPECT_EQ(r.error->code, "INCOMPATIBLE");
  EXPECT_EQ(
      r.error->message,
      "This Hourlark (0.9.12) speaks kelo protocol 2, not 1. Restart or update the app so it matches kelo.");
  EXPECT_TRUE(host.calls.empty());
  EXPECT_TRUE(host.after.empty());
}

// The four operations that need the app, first without a host and then with one. The numbers in
// host.after are the operations' places in the protocol's order, counted from 0: AppOpen is 2,
// AppQuit 3 and FocusStart 6. The refused second FocusStart adds no entry there.
TEST_F(DispatchTest, HostOperations) {
  for (rpc::Operation o : {rpc::Operation(op::AppOpen{}), rpc::Operation(op::AppQuit{}),
                           rpc::Operation(op::FocusStart{}), rpc::Operation(op::FocusStop{})}) {
    auto e = fails(o);
    EXPECT_EQ(e.code, "APP_NOT_RUNNING");
    EXPECT_EQ(e.message, "Hourlark is not running. Start it with `kelo app start`.");
  }
  RecordingHost host;
  EXPECT_EQ(json::dump(ok(op::AppOpen{.review = true}, &host)), "{}");
  EXPECT_EQ(json::dump(ok(op::AppQuit{}, &host)), "{}");
  auto status = ok(op::FocusStart{.label = "Writing"}, &host);
  EXPECT_EQ(status["running"], true);
  EXPECT_TRUE(status.contains("activity"));
  // From here on the host refuses to start a session, and its text must reach the client unchanged
  // as FAILED.
  host.focus_error = "a session is already running";
  auto e = fails(op::FocusStart{}, &host);
  EXPECT_EQ(e, rpc::ApiError::failed("a session is already running"));
  EXPECT_EQ(host.calls, (std::vector<std::string>{"open review", "quit", "focus Writing", "focus <none>"}));
  // The hook runs after successes only.
  EXPECT_EQ(host.after, (std::vector<std::size_t>{2, 3, 6}));
}

// Several cases have a second fault that would give another message if the checks changed places:
// the entry from 9 to 9 also names an unknown category, and the boundaries {5, 5} come with an
// unknown grouping.
TEST_F(DispatchTest, ArgumentChecksComeBeforeAnyLookup) {
  struct Case {
    rpc::Operation op;
    const char* message;
  };
  // 402 boundaries make 401 periods, one more than allowed. They rise from 1 to 402, so only their
  // number can be the reason for the refusal.
  std::vector<std::uint64_t> too_many(402);
  for (std::size_t i = 0; i < too_many.size(); ++i) too_many[i] = i + 1;
  const Case cases[] = {
      {op::TrackIdle{.minutes = 0}, "the idle threshold must be 1 to 1440 minutes"},
      {op::TrackIdle{.minutes = 1441}, "the idle threshold must be 1 to 1440 minutes"},
      {op::EntriesList{.filter = {}, .limit = 0}, "--limit must be 1 to 5000"},
      {op::EntriesList{.filter = {}, .limit = 5001}, "--limit must be 1 to 5000"},
      {op::TimerCreate{.label = " \t "}, "a timer needs a label"},
      {op::EntriesRebuild{.from = 5, .to = 5}, "--to must be after --from"},
      {op::EntryCreate{.entry = {.started_at = 9, .ended_at = 9, .description = "x", .category_id = "nope"}},
       "--to must be after --from"},
      {op::EntriesExport{.filter = {}, .format = "CSV"}, "unknown export format CSV"},
      {op::Report{.filter = {}, .boundaries = {}, .group_by = "project"},
       "a report needs 1 to 400 increasing periods"},
      {op::Report{.filter = {}, .boundaries = {1}, .group_by = "project"},
       "a report needs 1 to 400 increasing periods"},
      {op::Report{.filter = {}, .boundaries = {5, 5}, .group_by = "nope"},
       "a report needs 1 to 400 increasing periods"},
      {op::Report{.filter = {}, .boundaries = too_many, .group_by = "app"},
       "a report needs 1 to 400 increasing periods"},
      {op::Report{.filter = {}, .boundaries = {1, 2}, .group_by = "Project"}, "unknown grouping Project"},
      {op::EntriesList{.filter = {.start_ms = 3, .end_ms = 3}, .limit = 1}, "--to must be after --from"},
      {op::EntriesApprove{.entries = {}}, "name at least one entry"},
      {op::ProjectShow{.project = "  "}, "name a project"},
  };
  for (const auto& c : cases) EXPECT_EQ(fails(c.op), rpc::ApiError::invalid_argument(c.message)) << c.message;

  // The other side of the limit: 401 boundaries make exactly 400 periods and are accepted.
  std::vector<std::uint64_t> edges(401);
  for (std::size_t i = 0; i < edges.size(); ++i) edges[i] = i + 1;
  ok(op::Report{.filter = {.start_ms = 0, .end_ms = 1000}, .boundaries = edges, .group_by = "app"});
  // The highest idle threshold that is accepted; 1441 was refused above.
  ok(op::TrackIdle{.minutes = 1440});
  EXPECT_EQ(json::dump(ok(op::TrackIdle{.minutes = 30})), R"({"idleThresholdMinutes":30})");
  // 30 minutes are 30 * 60 * 1000 = 1,800,000 ms, so the running store takes over the new
  // threshold at once. The first star opens the lock's result, the arrow goes through the guard.
  EXPECT_EQ((*state->lock_store())->idle_threshold_ms(), 1'800'000u);
  EXPECT_EQ(json::dump(ok(op::TrackSet{.enabled = false})), R"({"captureEnabled":false})");
}

// Shows how text is matched to a name: an exact match, ignoring case, wins over a prefix, a prefix
// has to be unique, spaces around the text are dropped, and a full id works as well.
TEST_F(DispatchTest, NamedReferences) {
  // "Acme" is also the beginning of "Acme Labs". So "acme" must pick the exact name, "acme l" the
  // longer one, and "ac", a prefix of both, must be ambiguous.
  ok(op::ProjectCreate{.project = {.name = "Acme Labs", .color = "#111111"}});
  auto acme = ok(op::ProjectCreate{.project = {.name = "Acme", .color = "#222222"}})["id"].get<std::string>();
  auto labs = services::resolve_project(*state, "acme l");
  ASSERT_TRUE(labs);
  EXPECT_EQ(services::resolve_project(*state, "acme"), acme);
  EXPECT_EQ(services::resolve_project(*state, " " + acme + " "), acme);
  // The candidates carry the id next to the name and come with Acme first, although Acme Labs was
  // created earlier.
  EXPECT_EQ(services::resolve_project(*state, "ac").error(),
            services::Error::ambiguous("\"ac\" matches more than one project; be more specific",
                                       {"Acme (" + acme + ")", "Acme Labs (" + *labs + ")"}));
  EXPECT_EQ(services::resolve_project(*state, "Zeta").error(),
            services::Error::not_found("no project matches \"Zeta\""));

  // The two names differ only in case, so even an exact match leaves two clients and the reference
  // stays ambiguous.
  ok(op::ClientCreate{.client = {.name = "Globex"}});
  ok(op::ClientCreate{.client = {.name = "GLOBEX"}});
  EXPECT_EQ(services::resolve_client(*state, "globex").error().code, services::Code::Ambiguous);

  ok(op::TimerCreate{.label = "Deep work"});
  for (const char* ref : {"deep", "DEEP WORK", "  deep work ", "t1"})
    EXPECT_EQ(services::resolve_timer(*state, ref), "t1") << ref;
  // Ids are compared with their case, unlike labels: "t1" was found above, while "T1" is neither
  // this id nor the start of a label.
  EXPECT_EQ(services::resolve_timer(*state, "T1").error().code, services::Code::NotFound);
  EXPECT_EQ(services::resolve_timer(*state, "").error(), services::Error::invalid_argument("name a timer"));

  // Archived categories are found, deleted ones are not.
  auto archived =
      ok(op::CategoryCreate{.category = {.name = "Old", .color = "#333333"}})["id"].get<std::string>();
  // The category is found by its lower-case name here, and must still be found that way once it is
  // archived.
  ok(op::CategoryEdit{.category = "old", .patch = {.archived = true}});
  EXPECT_EQ(services::resolve_category(*state, "old"), archived);
  ok(op::CategoryCreate{.category = {.name = "Gone", .color = "#444444"}});
  EXPECT_TRUE(ok(op::CategoryDelete{.category = "gone"}).contains("id"));
  EXPECT_EQ(services::resolve_category(*state, "gone").error().code, services::Code::NotFound);
}

// Entries are referred to by the end of their id, so the rows are given tails that are unique,
// shared or deleted.
TEST_F(DispatchTest, EntryReferences) {
  on_store([&](db::Connection& c) {
    // Seven live entries share the ending "beef" and differ only in the digit before it, 0 to 6.
    for (int i = 0; i < 7; ++i)
      testing_support::add_entry(
          c, {.id = entry_id("0000000" + std::to_string(i) + "beef"), .started_at = i, .ended_at = i + 1});
    testing_support::add_entry(c, {.id = entry_id("00000000abcd"), .started_at = 10, .ended_at = 20});
    testing_support::add_entry(
        c, {.id = entry_id("00000000dead"), .started_at = 30, .ended_at = 40, .deleted_at = 50});
  });
  // "abc" occurs in the id that ends in abcd but is not its end, so it does not match.
  EXPECT_EQ(services::resolve_entry(*state, "abc").error(),
            services::Error::not_found("no entry matches \"abc\""));
  EXPECT_EQ(services::resolve_entry(*state, "xyz9").error(),
            services::Error::not_found("no entry matches \"xyz9\""));
  // Characters that are wildcards in an SQL pattern find nothing.
  EXPECT_EQ(services::resolve_entry(*state, "%ab_").error().code, services::Code::NotFound);
  // Surrounding spaces and upper case make no difference.
  EXPECT_EQ(services::resolve_entry(*state, "  ABCD "), entry_id("00000000abcd"));
  // The row with this ending exists but has deleted_at set, so it must look the same as one that
  // never existed.
  EXPECT_EQ(services::resolve_entry(*state, "dead").error(),
            services::Error::not_found("no entry matches \"dead\""));
  // A blank entry reference is an entry not found, with the empty text in quotes. A blank project
  // reference is an invalid argument instead.
  EXPECT_EQ(services::resolve_entry(*state, "  ").error(),
            services::Error::not_found("no entry matches \"\""));
  std::string upper = entry_id("00000000ABCD");
  // entry_id wrote only the tail in upper case; this raises the hexadecimal letters of the rest,
  // so the full id is tested in upper case.
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  EXPECT_EQ(services::resolve_entry(*state, upper), entry_id("00000000abcd"));
  auto many = services::resolve_entry(*state, "beef").error();
  EXPECT_EQ(many.code, services::Code::Ambiguous);
  EXPECT_EQ(many.message, "\"beef\" matches more than one entry; be more specific");
  // Seven entries match but six are listed, so the candidates are capped.
  EXPECT_EQ(many.candidates.size(), 6u);

  // "0abcd" and "abcd" name the same entry. It appears once, in the place of its first mention,
  // which leaves two ids for three references.
  auto ids = services::resolve_entries(*state, {"0abcd", "abcd", "3beef"});
  ASSERT_TRUE(ids);
  EXPECT_EQ(*ids, (std::vector<std::string>{entry_id("00000000abcd"), entry_id("00000003beef")}));
}

// Follows two entries through approval, refused changes and deletion. The times are relative to
// now: "one" ran from two hours ago to one hour ago, "two" from then until a minute ago.
TEST_F(DispatchTest, EntryOperationsAnswerInReferenceOrderAndNotifyOnSuccess) {
  const std::int64_t now = activity::now_ms();
  on_store([&](db::Connection& c) {
    testing_support::add_entry(c, {.id = entry_id("000000001a2b"),
                                   .started_at = now - 7'200'000,
                                   .ended_at = now - 3'600'000,
                                   .description = "one"});
    testing_support::add_entry(c, {.id = entry_id("000000003c4d"),
                                   .started_at = now - 3'600'000,
                                   .ended_at = now - 60'000,
                                   .description = "two"});
  });
  RecordingHost host;
  // The later entry is named first and then again. The reply must keep the order of the request
  // and not that of the times, and hold two entries rather than three.
  auto approved = ok(op::EntriesApprove{.entries = {"3c4d", "1a2b", "3c4d"}}, &host);
  ASSERT_EQ(approved.size(), 2u);
  EXPECT_EQ(approved[0]["id"], entry_id("000000003c4d"));
  EXPECT_EQ(approved[1]["id"], entry_id("000000001a2b"));
  EXPECT_EQ(approved[0]["status"], "approved");
  EXPECT_EQ(approved[0]["approvedBy"], "user");
  EXPECT_FALSE(approved[0].contains("ai"));
  // A failed approval with the same host must not reach after_request, so the list checked next
  // still holds one number, 19, the place of EntriesApprove in the protocol's order.
  EXPECT_EQ(fails(op::EntriesApprove{.entries = {"ffff"}}, &host).code, "NOT_FOUND");
  EXPECT_EQ(host.after, (std::vector<std::size_t>{19}));

  // Two spellings of one entry, which become the same id before the merge is tried.
  EXPECT_EQ(fails(op::EntryMerge{.entry = "1a2b", .other = "01a2b"}),
            rpc::ApiError::failed("An entry cannot be merged with itself"));
  ok(op::EntriesUnapprove{.entries = {"1a2b"}});
  // The entry ended 3,600,000 ms before now, so a split at now lies outside it.
  EXPECT_EQ(fails(op::EntrySplit{.entry = "1a2b", .at = static_cast<std::uint64_t>(now)}),
            rpc::ApiError::failed("Split point must be strictly inside the entry duration"));

  // Named twice, deleted once, and answered with the full id instead of the short reference.
  auto deleted = ok(op::EntriesDelete{.entries = {"1a2b", "1a2b"}});
  EXPECT_EQ(json::dump(deleted), R"({"deleted":[")" + entry_id("000000001a2b") + R"("]})");
}

// Tests the edge of the truncated flag: exactly as many entries as the limit, then one more.
TEST_F(DispatchTest, EntryListIsTruncatedOnlyWhenMoreMatch) {
  const std::int64_t base = 1'700'000'000'000;
  // Adds the entries from..to - 1, one per second and half a second long. The number is also the
  // tail of the id, so entry 10 ends in 00000000000a.
  auto add = [&](int from, int to) {
    on_store([&](db::Connection& c) {
      for (int i = from; i < to; ++i)
        testing_support::add_entry(c, {.id = entry_id(fmt::format("{:012x}", i)),
                                       .started_at = base + i * 1000,
                                       .ended_at = base + i * 1000 + 500});
    });
  };
  // The range is wide enough for all the rows, so only the limit can shorten the list.
  const op::EntriesList list{.filter = {.start_ms = 0, .end_ms = 2'000'000'000'000}, .limit = 10};
  add(0, 10);
  auto exact = ok(list);
  EXPECT_EQ(exact["entries"].size(), 10u);
  EXPECT_EQ(exact["truncated"], false);
  EXPECT_TRUE(exact["names"].is_object());
  add(10, 11);
  auto more = ok(list);
  EXPECT_EQ(more["entries"].size(), 10u);
  EXPECT_EQ(more["truncated"], true);
  // Entry 10 was added last and has the latest start. It comes first, so the list runs from newest
  // to oldest and the cut drops the oldest entry.
  EXPECT_EQ(more["entries"][0]["id"], entry_id(fmt::format("{:012x}", 10)));
}

// At the highest limit the service still has to find out that a further entry exists: 5001 rows
// match, 5000 are returned and the flag is set.
TEST_F(DispatchTest, HighestLimitStillReportsFurtherEntries) {
  on_store([&](db::Connection& c) {
    // One transaction for all the rows, so that SQLite does not commit 5001 times.
    ASSERT_TRUE(c.exec("BEGIN"));
    for (int i = 0; i < 5001; ++i)
      testing_support::add_entry(
          c, {.id = entry_id(fmt::format("{:012x}", i)), .started_at = i, .ended_at = i + 1});
    ASSERT_TRUE(c.exec("COMMIT"));
  });
  auto page = ok(op::EntriesList{.filter = {.start_ms = 0, .end_ms = 10'000}, .limit = 5000});
  EXPECT_EQ(page["entries"].size(), 5000u);
  EXPECT_EQ(page["truncated"], true);
}

// Follows a client and its project through creation, display and edits, and checks that replies
// carry ids, with the names map to translate them.
TEST_F(DispatchTest, CatalogReplies) {
  auto client = ok(op::ClientCreate{.client = {.name = "Initech"}});
  auto project = ok(op::ProjectCreate{
      .project = {.client_id = "initech", .name = "Tps", .color = "#123456", .ai_hints = "tps"}});
  // The project was created with the client's name in lower case; what is stored and returned is
  // the client's id.
  EXPECT_EQ(project["clientId"], client["id"]);
  auto shown = ok(op::ProjectShow{.project = "tps", .range_start = 0, .range_end = 1, .month_start = 0});
  EXPECT_TRUE(shown["stats"].is_null());
  EXPECT_EQ(shown["project"]["name"], "Tps");
  // The map is keyed by id, so the clientId of a project leads straight to the name.
  EXPECT_EQ(shown["names"][client["id"].get<std::string>()], "Initech");
  EXPECT_TRUE(shown["rules"].is_array());

  // The patch holds an optional inside an optional. Here the outer one is set and the inner one
  // empty, which clears the client; an unset outer one would keep it.
  auto edited = ok(op::ProjectEdit{.project = "tps", .patch = {.client_id = std::optional<std::string>()}});
  EXPECT_TRUE(edited["clientId"].is_null());
  auto client_shown = ok(op::ClientShow{.client = "initech"});
  // The only project was detached just before, so the client is left with none.
  EXPECT_EQ(client_shown["projects"].size(), 0u);
  // A client given as text is looked up, so an unknown name fails the edit instead of being
  // stored.
  EXPECT_EQ(
      fails(op::ProjectEdit{.project = "tps", .patch = {.client_id = std::optional<std::string>("nobody")}}),
      rpc::ApiError::not_found("no client matches \"nobody\""));

  // Every reply object has its keys in byte order.
  EXPECT_EQ(json::dump(ok(op::TimerCreate{.label = "x"})[0]).substr(0, 17), R"({"accumulatedMs":)");
}

// Checks that a change reaches the reply, the host and the file, and that a refused one leaves the
// file alone.
TEST_F(DispatchTest, SettingsChanges) {
  RecordingHost host;
  const std::string file = dir.file("config") + "/hourlark/settings.json";
  auto changed = ok(op::SettingsSet{.key = "trayEnabled", .value = json::Value(false)}, &host);
  EXPECT_EQ(changed["trayEnabled"], false);
  ASSERT_TRUE(host.settings_change);
  // The pair holds the settings before and after the change, in that order.
  EXPECT_TRUE(host.settings_change->first.trayEnabled);
  EXPECT_FALSE(host.settings_change->second.trayEnabled);
  // Taken after the first change, to show that the refused key below does not alter a single byte.
  const std::string before = read_file(file);
  EXPECT_FALSE(before.empty());

  EXPECT_EQ(fails(op::SettingsSet{.key = "nope", .value = json::Value(1)}),
            rpc::ApiError::invalid_argument("unknown setting nope"));
  EXPECT_EQ(read_file(file), before);
  // Offline the change is stored all the same.
  ok(op::SettingsSet{.key = "theme", .value = json::Value("light")});
  EXPECT_EQ(ok(op::SettingsGet{})["theme"], "light");
}

// A poisoned store lock must not take down what works without it: timers, settings, paths and the
// project list still answer.
TEST_F(DispatchTest, PoisonedStoreLockFailsOnlyStoreOperations) {
  try {
    // The exception leaves this block while the guard is held, and it is the guard's destruction
    // during unwinding that poisons the lock. The catch lets the test go on.
    auto store = state->store.lock_ignoring_poison();
    throw std::runtime_error("capture failed");
  } catch (const std::runtime_error&) {
  }
  const rpc::ApiError poisoned = rpc::ApiError::failed("a store lock was poisoned");
  EXPECT_EQ(fails(op::TrackSet{.enabled = true}), poisoned);
  EXPECT_EQ(fails(op::Status{.day_start = 0}), poisoned);
  // Fails already while the reference is being resolved, as that step takes the store lock too.
  EXPECT_EQ(fails(op::ProjectShow{.project = "x"}), poisoned);
  ok(op::Hello{});
  ok(op::Paths{});
  ok(op::TimerCreate{.label = "still"});
  ok(op::TimersList{});
  ok(op::SettingsGet{});
  // The catalog's lists read on a reading connection of their own.
  ok(op::ProjectsList{});
}

// Three entries and one segment are placed so that each number in the reply has a single
// explanation.
TEST_F(DispatchTest, StatusReply) {
  const std::int64_t now = activity::now_ms();
  // The day starts an hour before now, so the result does not depend on the time at which the test
  // runs.
  const std::uint64_t day_start = static_cast<std::uint64_t>(now - 3'600'000);
  on_store([&](db::Connection& c) {
    // The only entry that counts as pending. The second is already approved, and the third starts
    // 1 ms before the day does.
    testing_support::add_entry(c,
                               {.id = entry_id("000000000001"), .started_at = now - 1000, .ended_at = now});
    testing_support::add_entry(
        c, {.id = entry_id("000000000002"), .started_at = now - 1000, .ended_at = now, .status = "approved"});
    testing_support::add_entry(c, {.id = entry_id("000000000003"),
                                   .started_at = static_cast<std::int64_t>(day_start) - 1,
                                   .ended_at = now});
    // Lasts from 120,000 to 60,000 ms before now, which gives the 60,000 ms expected as both focus
    // and tracked time.
    testing_support::add_segment(c, {.kind = "focus", .started_at = now - 120'000, .ended_at = now - 60'000});
  });
  auto offline = ok(op::Status{.day_start = day_start});
  EXPECT_EQ(offline["running"], false);
  EXPECT_TRUE(offline["breaks"].is_null());
  EXPECT_EQ(offline["pendingEntries"], 1);
  EXPECT_EQ(offline["activity"]["focusMs"], 60'000);
  EXPECT_EQ(offline["activity"]["trackedMs"], 60'000);
  // The segments behind the totals stay out of the reply.
  EXPECT_FALSE(offline["activity"].contains("segments"));
  EXPECT_EQ(offline["appVersion"], "0.9.12");

  RecordingHost host;
  host.breaks = json::SortedValue{{"phase", "idle"}};
  // With a host the same request carries the host's break state in place of null.
  EXPECT_EQ(ok(op::Status{.day_start = day_start}, &host)["breaks"]["phase"], "idle");
  // This day would start an hour after now, the end of the range, so the range is refused as
  // reversed.
  EXPECT_EQ(fails(op::Status{.day_start = static_cast<std::uint64_t>(now) + 3'600'000}),
            rpc::ApiError::failed("the range must end after it starts"));
}

}  // namespace
