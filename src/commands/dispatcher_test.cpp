/*
 * Drives the registered commands through `dispatch` and `read_arguments` against a store opened in
 * a temporary directory, and checks the bodies, error texts and events that come back. The fixture
 * supplies the runtime: an asynchronous task runs on its own thread, joined at once, and its
 * answer waits in `main_queue` until `call` drains it. Tests that need another order of events, or
 * a desktop, build a second dispatcher over the same app. A few tests go round the dispatcher, to
 * a bare registry, to the socket's `rpc::dispatch`, or to the store and reader locks, which they
 * hold to show who waits for whom.
 */
#include "commands/dispatcher.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <future>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "rpc/dispatch.h"
#include "shell/desktop.h"
#include "testing/temp_dir.h"

namespace {

using commands::Answer;
using commands::Bytes;
using commands::Payload;

// Every command the web interface may call.
const std::set<std::string> kCommandNames = {
    // stopwatches, sessions, panels, activity, apps, breaks
    "list_timers", "create_timer", "start_timer", "pause_timer", "reset_timer", "rename_timer",
    "delete_timer", "start_session", "stop_session", "get_settings", "open_main_window", "resize_pulse_panel",
    "hide_pulse_panel", "activity_snapshot", "set_capture_enabled", "set_idle_threshold",
    "mark_segment_reviewed", "list_apps", "update_app", "break_state", "start_break", "end_break",
    "snooze_break", "skip_break", "expand_break_reminder", "extend_break", "pause_break_reminders",
    "list_breaks", "resize_reminder_panel", "open_break_settings", "preview_break_chime",
    "dismiss_stopwatch_reminder",
    // time entries
    "undo", "list_time_entries", "get_entry_detail", "update_time_entry", "approve_time_entries",
    "unapprove_time_entries", "reject_time_entry", "split_time_entry", "merge_time_entries",
    "delete_time_entry", "delete_time_entries", "create_time_entry", "rebuild_time_entries",
    "query_time_entries", "entry_rollup", "export_time_entries", "update_time_entries",
    // catalog
    "list_categories", "create_category", "update_category", "delete_category", "list_projects",
    "create_project", "update_project", "delete_project", "project_stats", "project_rules",
    "preview_project_hints", "discover_projects", "dismiss_project_suggestion", "import_projects_csv",
    "list_clients", "create_client", "update_client", "delete_client",
    // suggestions and energy
    "ai_status", "retry_classification", "resolve_rule_suggestion", "ai_metrics", "ai_retrain",
    "ai_reset_learned", "get_energy_summary", "query_energy_history", "reset_energy_history",
    // invoices
    "list_invoices", "get_invoice", "list_billable_entries", "quote_invoice", "render_invoice_preview",
    "save_invoice_draft", "finalize_invoice", "set_invoice_paid", "void_invoice", "delete_draft_invoice",
    "delete_void_invoice", "export_invoice_pdf", "get_invoice_pdf", "redraw_invoice_pdf",
    "get_invoice_profile", "update_invoice_profile", "get_invoice_logo", "set_invoice_logo",
    "clear_invoice_logo",
    // settings, system, updates
    "update_settings", "storage_paths", "launch_at_login", "set_launch_at_login", "check_permissions",
    "install_gnome_extension", "open_external", "update_status", "check_for_updates", "install_update"};

// Each test gets a fresh directory, store and app, so ids, counts and the recorded events start
// anew and the tests can state them exactly.
class DispatcherTest : public ::testing::Test {
 protected:
  // The order matters: the environment points into the temporary directory before the state is
  // opened, the app takes over the state, and the dispatcher comes last because its `Env` holds
  // the app.
  void SetUp() override {
    // The last argument 1 replaces a value that is already set; without it a developer's own
    // configuration directory would stay in force.
    setenv("XDG_CONFIG_HOME", dir.file("config").c_str(), 1);
    setenv("HOME", dir.path().c_str(), 1);
    auto state = AppState::open(dir.path() / "data");
    ASSERT_TRUE(state) << state.error();
    app = std::make_shared<lib::App>(std::move(*state), (dir.path() / "data").string(), *loop);
    // Keeps only the names of the events, in the order they arrive; their values are dropped.
    app->listen([this](std::string_view event, const json::Value&) { events.emplace_back(event); });
    // Asynchronous commands run on a thread of their own; their answers
    // queue up for the test's "main loop".
    commands::Runtime runtime{[this](std::function<void()> task) { std::thread(std::move(task)).join(); },
                              [this](std::function<void()> fn) { main_queue.push_back(std::move(fn)); }};
    // The null in `Env` means there is no desktop here; a test that needs one passes its own, as
    // the window capture test does.
    dispatcher.emplace(commands::command_set(), commands::Env{app, nullptr}, std::move(runtime));
  }

  // Turns the callback of `dispatch` into a return value. A synchronous command has filled `got`
  // when `dispatch` returns; an asynchronous one has by then only queued its answer, because
  // `spawn` joined the thread, and the loop below delivers it. The callback may hold `got` by
  // reference since it runs before this method returns.
  Answer call(const std::string& name, Payload payload = json::Value::object()) {
    std::optional<Answer> got;
    dispatcher->dispatch(name, std::move(payload), [&](Answer a) { got = std::move(a); });
    // The queued functions only hand over an answer and queue nothing further, so the vector does
    // not grow while it is walked.
    for (auto& fn : main_queue) fn();
    main_queue.clear();
    EXPECT_TRUE(got) << name << " never answered";
    // A missing answer is already recorded as a failure; returning an error lets the caller's own
    // checks go on without reading an empty optional.
    return got ? std::move(*got) : Answer(std::unexpected(std::string("no answer")));
  }

  // `args` must be valid JSON; the cases test how a command decodes its arguments, not how text is
  // parsed.
  Answer call_json(const std::string& name, std::string_view args) {
    auto v = json::parse_text(args);
    EXPECT_TRUE(v) << args;
    return call(name, Payload(*v));
  }

  // For calls that must be refused. An unexpected success is recorded with its body and yields
  // empty text, so the caller's comparison fails as well instead of reading an absent error.
  std::string error_of(const std::string& name, std::string_view args) {
    auto a = call_json(name, args);
    EXPECT_FALSE(a) << name << " " << args << " answered " << (a ? a->body : "");
    return a ? "" : a.error();
  }

  // Declared first and so destroyed last: the directory outlives the app and the dispatcher, which
  // use the store inside it.
  testing_support::TempDir dir;
  // Stays above `app`, which is built from a reference to this loop and must be destroyed before
  // it.
  std::unique_ptr<lib::MainLoop> loop = lib::make_headless_loop();
  lib::AppHandle app;
  std::vector<std::string> events;
  std::vector<std::function<void()>> main_queue;
  // Optional because it can only be built in `SetUp`, once the app exists.
  std::optional<commands::Dispatcher> dispatcher;
};

// Fails both for a command missing from the registry and for one that is not in the list, so
// adding or removing a command means changing `kCommandNames` too. Comparing as sets leaves the
// order of registration out of it.
TEST_F(DispatcherTest, RegistersExactlyTheCommandSet) {
  const auto names = dispatcher->registry().names();
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), kCommandNames);
}

// The lookup neither folds case nor trims: "Undo" and "undo " both miss the command "undo", and
// the text repeats the name with its capital or trailing space.
TEST_F(DispatcherTest, AnswersUnknownNamesAsSent) {
  for (std::string name : {"Undo", "undo ", "no_such_command", ""}) {
    auto a = call(name);
    ASSERT_FALSE(a);
    EXPECT_EQ(a.error(), "Command " + name + " not found");
  }
}

// Compares whole texts, since the page receives them word for word. Each failure names the first
// key that could not be read, then the command, then the reason.
TEST_F(DispatcherTest, ArgumentErrorsNameKeyCommandAndReason) {
  struct Case {
    std::string command;
    std::string args;
    std::string error;
  };
  // The reason depends on how the value misses. For an unsigned number, -1 is an integer out of
  // range and gives "invalid value", while 1.5 is the wrong kind and gives "invalid type". A null
  // label is a wrong type, not a missing key, and an array counts as a payload without the key.
  // Faults inside a nested object are reported under the outer argument, as `color` is under
  // `project`.
  const std::vector<Case> cases = {
      {"create_timer", "{}",
       "invalid args `label` for command `create_timer`: command create_timer missing required key label"},
      {"create_timer", "[]",
       "invalid args `label` for command `create_timer`: command create_timer missing required key label"},
      {"create_timer", R"({"label":5})",
       "invalid args `label` for command `create_timer`: invalid type: integer `5`, expected a string"},
      {"create_timer", R"({"label":null})",
       "invalid args `label` for command `create_timer`: invalid type: null, expected a string"},
      {"activity_snapshot", R"({"sinceMs":-1})",
       "invalid args `sinceMs` for command `activity_snapshot`: invalid value: integer `-1`, expected u64"},
      {"activity_snapshot", R"({"sinceMs":1.5})",
       "invalid args `sinceMs` for command `activity_snapshot`: invalid type: floating point `1.5`, expected "
       "u64"},
      {"list_time_entries", R"({"startMs":0,"endMs":-1})",
       "invalid args `endMs` for command `list_time_entries`: invalid value: integer `-1`, expected u64"},
      {"update_project", R"({"id":"p"})",
       "invalid args `patch` for command `update_project`: command update_project missing required key "
       "patch"},
      {"query_time_entries", R"({"filter":{},"limit":0.5})",
       "invalid args `limit` for command `query_time_entries`: invalid type: floating point `0.5`, expected "
       "u32"},
      {"update_settings", R"({"settings":{"theme":"purple"}})",
       "invalid args `settings` for command `update_settings`: unknown variant `purple`, expected one of "
       "`system`, `light`, `dark`"},
      {"create_project", R"({"project":{"name":"A"}})",
       "invalid args `project` for command `create_project`: missing field `color`"},
      {"resolve_rule_suggestion",
       R"({"suggestion":{"field":"project","matchKind":"app","pattern":"x","label":"x"},"accept":true})",
       "invalid args `suggestion` for command `resolve_rule_suggestion`: missing field `corrections`"},
      {"set_launch_at_login", R"({"enabled":"yes"})",
       "invalid args `enabled` for command `set_launch_at_login`: invalid type: string \"yes\", expected a "
       "boolean"},
  };
  for (const auto& c : cases) {
    // Both paths must give the same text, so a change to the decoding that reaches only one of
    // them fails here.
    EXPECT_EQ(error_of(c.command, c.args), c.error) << c.command << " " << c.args;
    // Reading the arguments alone finds the same failure.
    EXPECT_EQ(commands::read_arguments(dispatcher->registry(), c.command, *json::parse_text(c.args)),
              c.error);
  }
}

// Without any program behind it: a command whose arguments read would crash
// on the missing program if its work ran.
TEST(ReadArguments, StopsWhereTheCommandReachesForTheProgram) {
  const commands::Registry registry = commands::command_set();
  // An empty optional means the arguments were read; a text is the refusal.
  const auto read = [&](std::string_view name, std::string_view args) {
    return commands::read_arguments(registry, name, *json::parse_text(args));
  };
  // No timer "t" exists anywhere, and the answer is still empty: reading stops before an id is
  // looked up. The stop is the `ArgumentsRead` exception, which has to pass through `run_guarded`;
  // if it derived from `std::exception` it would come back as a "failed" text here.
  EXPECT_EQ(read("start_timer", R"({"id":"t"})"), std::nullopt);
  // Null is accepted for `excluded`, unlike the null `label` that `create_timer` refuses.
  EXPECT_EQ(read("update_app", R"({"id":"a","excluded":null})"), std::nullopt);
  // The command asks for no key, so even a payload that is a bare number passes.
  EXPECT_EQ(read("list_timers", "7"), std::nullopt);
  EXPECT_EQ(read("resize_pulse_panel", R"({"height":300.5})"), std::nullopt);
  EXPECT_EQ(read("Undo", "{}"), "Command Undo not found");
  EXPECT_EQ(read("rename_timer", R"({"id":"t","label":5})"),
            "invalid args `label` for command `rename_timer`: invalid type: integer `5`, expected a string");
  // "week" decodes as a string, so there is no "invalid args" lead; the word is rejected
  // afterwards, but still before the program is needed.
  EXPECT_EQ(read("entry_rollup", R"({"filter":{},"boundaries":[],"groupBy":"week"})"),
            "unknown grouping week");
  // This command takes its payload as bytes, and two of them are enough at this stage.
  EXPECT_EQ(commands::read_arguments(registry, "set_invoice_logo", Payload(Bytes{0x89, 'P'})), std::nullopt);
  // Bytes without content are still a bytes payload, so the text speaks of the payload's kind and
  // not of a missing key.
  EXPECT_EQ(commands::read_arguments(registry, "delete_timer", Payload(Bytes{})),
            "invalid args `id` for command `delete_timer`: command delete_timer expected a value for key id "
            "but the IPC call used a bytes payload");
}

// The kind of payload matters only when a command asks for a key: `create_timer` looks for `label`
// and refuses, `list_timers` looks for nothing and answers the empty list of a fresh store.
TEST_F(DispatcherTest, BytesPayloadIsRefusedWhereAKeyIsNeededAndIgnoredWhereNone) {
  const Bytes bytes = {1, 2, 3};
  auto refused = call("create_timer", Payload(bytes));
  ASSERT_FALSE(refused);
  EXPECT_EQ(
      refused.error(),
      "invalid args `label` for command `create_timer`: command create_timer expected a value for key label "
      "but the IPC call used a bytes payload");
  auto listed = call("list_timers", Payload(bytes));
  ASSERT_TRUE(listed) << listed.error();
  EXPECT_EQ(listed->body, "[]");
}

// `events` is never cleared in this test, so each comparison covers all the calls before it.
TEST_F(DispatcherTest, CommandsRunAgainstTheStoreAndNotifyOnlyAfterSuccess) {
  // The blank label is a valid string and passes decoding; the operation itself refuses it, hence
  // the text without "invalid args".
  EXPECT_EQ(error_of("create_timer", R"({"label":"   "})"), "a tracker needs a name");
  EXPECT_TRUE(events.empty());

  // The unknown key `extra` is ignored, not refused.
  auto created = call_json("create_timer", R"({"label":"Writing","extra":[1,2]})");
  ASSERT_TRUE(created) << created.error();
  EXPECT_NE(created->body.find("\"label\":\"Writing\""), std::string::npos);
  EXPECT_EQ(events, std::vector<std::string>{"timers-changed"});

  auto undone = call_json("undo", R"({"redo":false})");
  ASSERT_TRUE(undone) << undone.error();
  EXPECT_EQ(undone->body, "null");

  auto categories = call("list_categories");
  ASSERT_TRUE(categories) << categories.error();
  // Nothing has created a category yet, so these 11 come with a new store; the number has to
  // follow a change to that starting set.
  EXPECT_EQ(json::parse_text(categories->body)->size(), 11u);

  EXPECT_EQ(error_of("delete_category", R"({"id":"missing"})"), "Those items no longer exist.");
  EXPECT_EQ(error_of("entry_rollup", R"({"filter":{},"boundaries":[0,1],"groupBy":"week"})"),
            "unknown grouping week");
  EXPECT_EQ(error_of("export_time_entries", R"({"filter":{},"format":"JSON"})"),
            "unknown export format JSON");
  // Still the single event of `create_timer`: neither the undo that answered null nor the three
  // refused calls added one.
  EXPECT_EQ(events, std::vector<std::string>{"timers-changed"});
}

// The answer carries the settings as stored, not as sent: `autoAcceptPercent` goes in as 30 and
// comes back as 50, without an error.
TEST_F(DispatcherTest, SettingsAreSavedAppliedAndAnsweredAsSaved) {
  auto saved = call_json("update_settings", R"({"settings":{"theme":"light","autoAcceptPercent":30}})");
  ASSERT_TRUE(saved) << saved.error();
  auto v = json::parse_text(saved->body);
  EXPECT_EQ((*v)["theme"], "light");
  EXPECT_EQ((*v)["autoAcceptPercent"], 50);
  // A second read must agree with the first answer in every field, which shows that the adjusted
  // value was stored and not just reported.
  EXPECT_EQ(json::dump(*json::parse_text(call("get_settings")->body)), saved->body);
  // Searches instead of comparing the whole list, so further events from applying the settings do
  // not fail the test.
  EXPECT_NE(std::find(events.begin(), events.end(), "settings-changed"), events.end());
}

// The refusal arises on the spawned thread and reaches the test through `main_queue`, so an error
// has to survive that route as well as a result does.
TEST_F(DispatcherTest, AsynchronousCommandsAnswerThroughTheMainLoop) {
  auto a = call_json("finalize_invoice", R"({"id":"missing"})");
  ASSERT_FALSE(a);
  EXPECT_EQ(a.error(), "Invoice not found");
}

// The screens' queries: each runs on the runtime, off the main thread, and
// reads on a reading connection, so it never waits for the store lock that
// the capture tick takes every second (here held by the test throughout).
TEST_F(DispatcherTest, QueriesRunOffTheMainThreadWithoutTheStoreLock) {
  // The entry is made before the store lock is taken below, because a change needs that lock.
  auto created =
      call_json("create_time_entry", R"({"entry":{"startedAt":1000,"endedAt":2000,"description":"Call"}})");
  ASSERT_TRUE(created) << created.error();
  const std::string id = (*json::parse_text(created->body))["id"];

  struct Case {
    std::string name;
    std::string args;
  };
  // The ranges run from 0 to far beyond the entry's 1000 to 2000, so the queries that take one
  // include it.
  const std::vector<Case> queries = {
      {"list_time_entries", R"({"startMs":0,"endMs":9000000000000})"},
      {"get_entry_detail", R"({"id":")" + id + R"("})"},
      {"query_time_entries", R"({"filter":{"startMs":0,"endMs":9000000000000}})"},
      {"entry_rollup",
       R"({"filter":{"startMs":0,"endMs":9000000000000},"boundaries":[0,9000000000000],"groupBy":"project"})"},
      {"project_stats", R"({"rangeStart":0,"rangeEnd":9000000000000,"monthStart":0})"},
      {"list_apps", "{}"},
      {"ai_metrics", R"({"days":7})"},
      {"list_breaks", R"({"sinceMs":0,"untilMs":9000000000000})"},
      {"list_invoices", "{}"},
  };
  // Tasks are collected here instead of run, which lets the test look at the moment between
  // `dispatch` returning and the work starting.
  std::vector<std::function<void()>> spawned;
  commands::Runtime runtime{[&](std::function<void()> task) { spawned.push_back(std::move(task)); },
                            [&](std::function<void()> fn) { main_queue.push_back(std::move(fn)); }};
  // Shares the fixture's app, and so its store, but has its own runtime.
  const commands::Dispatcher queued(commands::command_set(), commands::Env{app, nullptr}, std::move(runtime));

  auto store = app->state().store.lock_ignoring_poison();
  for (const auto& c : queries) {
    SCOPED_TRACE(c.name);
    std::optional<Answer> got;
    queued.dispatch(c.name, Payload(*json::parse_text(c.args)), [&](Answer a) { got = std::move(a); });
    // A command registered as synchronous would have answered inside `dispatch` and left this list
    // empty.
    ASSERT_EQ(spawned.size(), 1u) << "answered on the main thread";
    EXPECT_FALSE(got);
    // A query that waited for the store lock would never finish while the
    // test holds it; the bound only turns such a hang into a failure.
    auto done = std::async(std::launch::async, std::move(spawned.front()));
    // The task was moved out, but its empty shell still counts; without the clear, the size check
    // of the next query would see 2.
    spawned.clear();
    const bool finished = done.wait_for(std::chrono::minutes(2)) == std::future_status::ready;
    EXPECT_TRUE(finished) << "waited for the store lock";
    if (!finished) break;
    // The answer reaches `got` only here. The queue must be emptied within the same pass, since
    // the callback refers to this pass's `got`.
    for (auto& fn : main_queue) fn();
    main_queue.clear();
    ASSERT_TRUE(got);
    EXPECT_TRUE(*got) << got->error();
  }
}

// WAL gives a read its own view: a change goes through while a long read is
// in the middle of its rows, and the read keeps seeing what it began with.
TEST_F(DispatcherTest, AChangeGoesThroughWhileAReadIsOpen) {
  // Makes three entries that do not overlap: 10000 to 11000, 20000 to 21000 and 30000 to 31000.
  // The doubled braces in the format text print as single ones.
  for (int i = 1; i <= 3; ++i) {
    auto created =
        call_json("create_time_entry",
                  fmt::format(R"({{"entry":{{"startedAt":{},"endedAt":{},"description":"Call"}}}})",
                              i * 10'000, i * 10'000 + 1000));
    ASSERT_TRUE(created) << created.error();
  }
  // Held to the end of the test, so the change below must get by without the reading connection.
  auto reader = app->state().reader.lock_ignoring_poison();
  auto open_read = reader->query("SELECT id FROM time_entries");
  ASSERT_TRUE(open_read) << open_read.error();
  // SQLite fixes what a read sees at its first step, not when the statement is prepared. Without
  // this step the fourth entry could appear in the count.
  ASSERT_TRUE(*open_read->step());

  auto created =
      call_json("create_time_entry", R"({"entry":{"startedAt":50000,"endedAt":51000,"description":"Call"}})");
  ASSERT_TRUE(created) << created.error();
  // Starts at 1 for the row already stepped to. Two more rows give 3; a 4 would mean that the open
  // read saw the new entry.
  int rows = 1;
  while (*open_read->step()) ++rows;
  EXPECT_EQ(rows, 3);
}

// The web interface and the socket run one operation each; where the two
// callers word a refusal differently, each gets its own text from it.
TEST_F(DispatcherTest, BothCallersRunTheOneOperationWithTheirOwnTexts) {
  // Built on the same state as the web commands, so both callers meet the same store and the same
  // locks.
  const rpc::RpcContext socket{app->state(), "", nullptr};
  struct Case {
    std::string name;
    std::string web_command;
    std::string web_args;
    std::optional<std::string> web_error;  // none: the web interface accepts it
    rpc::Operation socket_op;
    rpc::ApiError socket_error;
  };
  activity::EntryFilter any;
  // Covers three relations: a blank label is refused by both in different words, an idle threshold
  // of 0 is accepted from the web interface and refused on the socket, and an unknown export
  // format gets the same words from both.
  const std::vector<Case> cases = {
      {"a blank stopwatch label", "create_timer", R"({"label":"  "})", "a tracker needs a name",
       rpc::op::TimerCreate{"  "}, rpc::ApiError::invalid_argument("a timer needs a label")},
      {"an idle threshold of no minutes", "set_idle_threshold", R"({"minutes":0})", std::nullopt,
       rpc::op::TrackIdle{0},
       rpc::ApiError::invalid_argument("the idle threshold must be 1 to 1440 minutes")},
      {"an unknown export format", "export_time_entries", R"({"filter":{},"format":"JSON"})",
       "unknown export format JSON", rpc::op::EntriesExport{any, "JSON"},
       rpc::ApiError::invalid_argument("unknown export format JSON")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto web = call_json(c.web_command, c.web_args);
    if (c.web_error) {
      ASSERT_FALSE(web);
      EXPECT_EQ(web.error(), *c.web_error);
    } else {
      EXPECT_TRUE(web) << web.error();
    }
    auto from_socket = rpc::dispatch(socket, c.socket_op);
    ASSERT_FALSE(from_socket);
    EXPECT_EQ(from_socket.error(), c.socket_error);
  }

  // A poisoned store lock: the snapshot names the lock, the socket says one
  // text for every lock.
  try {
    // The exception leaves this block while the guard is held, and the guard's destruction during
    // unwinding is what poisons the lock. This comes last because the commands that take the lock
    // normally are refused from here on.
    auto store = app->state().store.lock_ignoring_poison();
    throw std::runtime_error("a failure while the store is locked");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(error_of("activity_snapshot", R"({"sinceMs":0})"), "activity store lock poisoned");
  EXPECT_EQ(error_of("set_capture_enabled", R"({"enabled":true})"),
            "poisoned lock: another task failed inside");
  auto status = rpc::dispatch(socket, rpc::op::Status{0});
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error(), rpc::ApiError::failed("a store lock was poisoned"));
}

// Calls the handler directly with an empty `Env`: such a command answers its text without touching
// a program.
TEST(Registry, PendingCommandsSayTheyAreNotAvailableYet) {
  commands::Registry r;
  commands::add_not_available(r, {"later"});
  const commands::Command* later = r.find("later");
  ASSERT_NE(later, nullptr);
  const commands::Payload payload = json::Value::object();
  auto a = later->handler(commands::Call("later", payload, commands::Env{}));
  ASSERT_FALSE(a);
  EXPECT_EQ(a.error(), "Command later is not available yet");
}

TEST_F(DispatcherTest, SuggestionAndEnergyCommandsDecodeAndAnswer) {
  struct Case {
    const char* name;
    const char* args;
    const char* error;  // nullptr: success
    const char* key;    // a key of the answer
    int value;
  };
  // For `days`, -1 does not fit the unsigned type and is refused while decoding, whereas 0 and
  // 1000 fit and are brought into range, to 1 and 365. An unknown id in `retry_classification`
  // gives the database's own text.
  const Case cases[] = {
      {"ai_metrics", R"({"days":-1})",
       "invalid args `days` for command `ai_metrics`: invalid value: integer `-1`, expected u32", nullptr, 0},
      {"ai_metrics", R"({"days":0})", nullptr, "days", 1},
      {"ai_metrics", R"({"days":1000})", nullptr, "days", 365},
      {"get_energy_summary", "{}", nullptr, "windowDays", 7},
      {"reset_energy_history", "{}", nullptr, "samplesCount", 0},
      {"retry_classification", R"({"id":"missing"})", "Query returned no rows", nullptr, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto a = call_json(c.name, c.args);
    if (c.error) {
      ASSERT_FALSE(a);
      EXPECT_EQ(a.error(), c.error);
      continue;
    }
    ASSERT_TRUE(a) << a.error();
    EXPECT_EQ((*json::parse_text(a->body))[c.key], c.value);
  }
  // A limit of 0 is honoured as no rows; it is neither refused nor read as "no limit".
  auto history = call_json("query_energy_history", R"({"limit":0})");
  ASSERT_TRUE(history) << history.error();
  EXPECT_EQ(history->body, "[]");
}

// The first part checks refusals, the second a short run of successes in which later calls depend
// on earlier ones.
TEST_F(DispatcherTest, TrackingCommandsDecodeTheirArgumentsAndAnswerTheBodiesTexts) {
  struct Case {
    const char* name;
    const char* args;
    const char* error;
  };
  // All but the last case decode and are refused by the command's own rules: 7 is a valid number
  // but not an accepted snooze, "nap" a valid string but not a kind. The last has a label but no
  // `id`, and the text names the missing key.
  const Case cases[] = {
      {"snooze_break", R"({"minutes":7})", "cannot snooze for 7 minutes"},
      {"start_break", "{}", "break state is unavailable"},
      {"start_timer", R"({"id":"t9"})", "no tracker with id t9"},
      {"start_session", R"({"kind":"nap"})", "cannot start a session of kind nap"},
      {"update_app", R"({"id":"none"})", "Query returned no rows"},
      {"rename_timer", R"({"label":"x"})",
       "invalid args `id` for command `rename_timer`: command rename_timer missing required key id"},
  };
  for (const auto& c : cases) {
    auto a = call_json(c.name, c.args);
    ASSERT_FALSE(a) << c.name;
    EXPECT_EQ(a.error(), c.error);
  }
  // The first timer of a fresh store gets the id "t1", which the next call relies on; the refused
  // calls above created none.
  ASSERT_TRUE(call_json("create_timer", R"({"label":"Write"})"));
  auto started = call_json("start_timer", R"({"id":"t1"})");
  ASSERT_TRUE(started) << started.error();
  EXPECT_FALSE((*json::parse_text(started->body))[0]["startedAt"].is_null());
  auto unknown = call_json("delete_timer", R"({"id":"t99"})");
  ASSERT_TRUE(unknown) << "deleting what is not there changes nothing: " << unknown.error();
  // The answer lists the timers that remain, here just "t1".
  EXPECT_EQ((*json::parse_text(unknown->body)).size(), 1u);
  // Answers null even though the fixture has no desktop whose panel could be resized.
  EXPECT_EQ(call_json("resize_pulse_panel", R"({"height":300})")->body, "null");
  ASSERT_TRUE(call_json("start_session", R"({"kind":"focus","label":"Deep work"})"));
  EXPECT_EQ(call("stop_session")->body, "null");
}

}  // namespace

namespace {

// A desktop whose X11 display answers, as XWayland's does in a Wayland session.
class AnsweringDesktop final : public lib::Desktop {
 public:
  void show_main_window() override {}
  void resize_pulse_panel(double) override {}
  void hide_pulse_panel() override {}
  void set_status_item(bool, const activity::TimerList&) override {}
  util::Result<std::optional<std::filesystem::path>, std::string> choose_save_path(
      const std::string&, const std::string&, const std::vector<platform::SaveFilter>&) override {
    return std::nullopt;
  }
  // The one answer here that bears on the test: with a display that always answers, a row that is
  // not granted shows that the display alone does not decide it.
  bool display_answers() override { return true; }
};

// The window capture row follows what capture found at start: the source
// family that reads the window in front, or why none can. The session type
// alone grants nothing (an X display in a Wayland session is only XWayland).
TEST_F(DispatcherTest, TheWindowCaptureRowNamesTheSourceInUseOrWhyThereIsNone) {
  // Declared before the dispatcher, whose `Env` keeps a plain pointer to it.
  AnsweringDesktop desktop;
  // Both functions run their argument on the spot, so `got` is filled when `dispatch` returns,
  // whichever mode the command has.
  commands::Runtime runtime{[](std::function<void()> task) { task(); },
                            [](std::function<void()> fn) { fn(); }};
  commands::Dispatcher with_display(commands::command_set(), commands::Env{app, &desktop},
                                    std::move(runtime));
  struct Case {
    const char* session;
    const char* source;
    const char* problem;
    bool granted;
    const char* says;
  };
  // The source decides `granted`, the problem decides the wording. With no source the row is
  // refused; with "X11" and a full disk it stays granted but reports the problem. The problem text
  // appears as a sentence, so "not recording: the disk is full" becomes "Not recording: the disk
  // is full."
  const Case cases[] = {
      {"x11", "X11", "", true, "through X11"},
      {"wayland", "wlroots", "", true, "through wlroots"},
      {"wayland", "",
       "capture unavailable: this Wayland compositor does not let Hourlark read the window in front", false,
       "Capture unavailable: this Wayland compositor does not let Hourlark read the window in front."},
      {"x11", "X11", "not recording: the disk is full", true, "Not recording: the disk is full."},
  };
  for (const Case& c : cases) {
    // Set anew for each case, so the command has to read the session type when it is called, not
    // once at start.
    setenv("XDG_SESSION_TYPE", c.session, 1);
    (*app->state().lock_store())->set_capture_health(c.source, c.problem);
    std::optional<Answer> got;
    with_display.dispatch("check_permissions", json::Value::object(), [&](Answer a) { got = std::move(a); });
    ASSERT_TRUE(got && *got);
    auto v = json::parse_text((*got)->body);
    EXPECT_EQ((*v)[0]["name"], "Window capture");
    EXPECT_EQ((*v)[0]["sessionType"], c.session);
    EXPECT_EQ((*v)[0]["granted"], c.granted) << c.source << c.problem;
    // Looks for a part of the description, which leaves the wording around it free to change.
    EXPECT_NE((*v)[0]["description"].get<std::string>().find(c.says), std::string::npos)
        << (*v)[0]["description"].get<std::string>();
  }
  // The environment belongs to the whole process, so the last session type would otherwise carry
  // over into tests that run later.
  unsetenv("XDG_SESSION_TYPE");
}

}  // namespace
