/*
 * Runs whole command lines without a desktop program: words go through the real command tree and
 * `args_from_matches` into `run_command`, whose `Runtime` is supplied by `World`. `World` records
 * an operation as JSON before answering it from the test's script, so a test can check what was
 * sent, in which order, and what came back. The clock, the time zone and HOME are fixed, which
 * keeps the timestamps in the expected payloads constant. `World` keeps its state from one run to
 * the next, so tests set the flags before a run and clear `sent` between runs.
 */
#include "run_command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "command_tree.h"
#include "kelo_test_support.h"
#include "testing/temp_dir.h"

namespace {

using kelo::Response;
using kelo_testing::ScopedEnv;
using kelo_testing::utc_ms;
using testing_support::TempDir;

// The outside world of one command: records every operation and answers
// from a script; the terminal and the desktop program are pretended.
struct World {
  // Also receives the plain text "quit_and_wait", which is not an operation, so that its place
  // among the operations can be checked.
  std::vector<std::string> sent;  // operation objects as compact JSON
  // Called with the kind of the operation just recorded. The default succeeds with an empty
  // object, enough for tests that look only at what was sent.
  std::function<Response(const std::string& kind)> answer = [](const std::string&) {
    return Response::success(json::Value::object());
  };
  // Feeds two functions: `is_answering` returns it and `locate_app` returns its opposite. True
  // stands for a program already running, false for one that has to be launched.
  bool answering = false;
  // While this is false, a command that deletes or resets is refused unless it has --yes.
  bool terminal = false;
  // No value stands for the end of input.
  std::optional<std::string> typed;
  std::string prompt;
  std::vector<bool> located;  // the show flag of each launch
  // When false, `locate_app` still notes the show flag in `located` and then fails.
  bool launches = true;

  // The functions hold a pointer to this `World` and read its fields when called. Flags and script
  // may therefore change between runs, but the `World` must outlive the `Runtime` and stay at its
  // address.
  kelo::Runtime runtime() {
    kelo::Runtime rt;
    rt.call = [this](const client::ClientPaths&, const rpc::Operation& op) {
      // Recorded before the answer is made, because a script may read the operation back from
      // `sent.back()`, as the paging test does for the limit and the ids.
      sent.push_back(json::dump(rpc::operation_to_json(op)));
      return answer(std::string(rpc::kind_name(op)));
    };
    rt.quit_and_wait = [this](const client::ClientPaths&) {
      sent.push_back("quit_and_wait");
      return Response::success(json::Value::object());
    };
    rt.is_answering = [this](const std::string&) { return answering; };
    rt.locate_app = [this](const client::ClientPaths&, bool show) -> util::Result<bool, std::string> {
      located.push_back(show);
      if (!launches) return std::unexpected(std::string("Could not find the Hourlark app."));
      return !answering;
    };
    // 12:00 UTC is 14:00 in Berlin, where this day began at 22:00 UTC the evening before:
    // 1788300000000.
    rt.now_ms = [] { return utc_ms(2026, 9, 2, 12); };  // a Wednesday
    rt.is_terminal = [this] { return terminal; };
    rt.ask = [this](const std::string& p) {
      prompt = p;
      return typed;
    };
    return rt;
  }

  // Words that do not parse fail the test here with the parser's text, so the refusals tested
  // below come from `run_command` and not from the parser.
  kelo::RunOutcome run(const std::vector<std::string>& words) {
    auto parsed = kelo::parse_args(kelo::command_tree(), words);
    EXPECT_EQ(parsed.kind, kelo::ParseOutcome::Kind::Parsed) << parsed.text;
    auto args = kelo::args_from_matches(parsed.matches);
    EXPECT_TRUE(args.has_value());
    return kelo::run_command(*args, runtime());
  }

  // For commands that end in a reply. Another outcome, such as the `ReadyText` of an export, fails
  // the test and yields a default `Response`, where `std::get` alone would throw.
  Response reply(const std::vector<std::string>& words) {
    auto outcome = run(words);
    EXPECT_TRUE(std::holds_alternative<Response>(outcome));
    return std::holds_alternative<Response>(outcome) ? std::get<Response>(outcome) : Response{};
  }
};

// Splits on whitespace and knows no quotes, so an empty argument or one with spaces has to be
// passed as a list instead. An empty line gives no words, which is how the bare command is tested.
std::vector<std::string> words(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

class RunCommand : public ::testing::Test {
 protected:
  // The expected timestamps, and the hour missing on 2026-03-29, hold only in this zone.
  RunCommand() : tz_("TZ", "Europe/Berlin"), home_env_("HOME", home_.path().string()) {}
  // Must stay declared before `home_env_`: members are built in declaration order, and `home_env_`
  // reads this path.
  TempDir home_;
  ScopedEnv tz_;
  ScopedEnv home_env_;
  World world_;
};

// The range is today, from local midnight to the next one, 86400000 ms later. The text stops after
// "app", so each case adds its own status, billable and search and closes the object.
const std::string kTodayFilter =
    R"("filter":{"startMs":1788300000000,"endMs":1788386400000,"categoryId":null,"projectId":null,"clientId":null,)"
    R"("app":null,)";

// Payloads are compared as text, so key order and explicit nulls count: a field added to an
// operation has to be added here too. "none" is not treated alike everywhere: for an entry's
// project it is sent as the text "none", while `projects edit --client none` sends a null
// clientId.
TEST_F(RunCommand, EachCommandSendsItsPayload) {
  // Range ends are exclusive, and a bare date after --to covers that whole day: --to 2026-09-30
  // gives 1790805600000, midnight of 1 October. --due takes the start of its day instead, so the
  // same date gives 1790719200000, 24 hours less. Weekdays look back from Wednesday: monday is 31
  // August, and a daily report up to tuesday has three boundaries for its two days.
  const std::pair<const char*, std::string> cases[] = {
      {"", R"({"kind":"status","dayStart":1788300000000})"},
      {"status", R"({"kind":"status","dayStart":1788300000000})"},
      {"app status", R"({"kind":"hello"})"},
      {"track stop", R"({"kind":"trackSet","enabled":false})"},
      {"track idle 15", R"({"kind":"trackIdle","minutes":15})"},
      {"focus start", R"({"kind":"focusStart","label":null})"},
      {"timers -y rm t3", R"({"kind":"timerDelete","timer":"t3"})"},
      {"entries list", R"({"kind":"entriesList",)" + kTodayFilter +
                           R"("status":null,"billable":null,"search":null},"limit":50})"},
      {"review", R"({"kind":"entriesList",)" + kTodayFilter +
                     R"("status":"pending","billable":null,"search":null},"limit":5000})"},
      {"entries list --from 2026-09-01 --to 2026-09-30 --project none --status approved --billable true "
       "--limit 7",
       R"({"kind":"entriesList","filter":{"startMs":1788213600000,"endMs":1790805600000,"categoryId":null,)"
       R"("projectId":"none","clientId":null,"app":null,"status":"approved","billable":true,"search":null},"limit":7})"},
      {"entries add --from 2026-09-01T09:00 --to 2026-09-01 -d x",
       R"({"kind":"entryCreate","entry":{"startedAt":1788246000000,"endedAt":1788300000000,"description":"x",)"
       R"("categoryId":null,"projectId":null,"billable":null,"review":false}})"},
      {"entries edit a b --project none",
       R"({"kind":"entriesEdit","entries":["a","b"],"patch":{"description":null,"categoryId":null,)"
       R"("projectId":"none","startedAt":null,"endedAt":null,"status":null,"billable":null}})"},
      {"entries split e --at 2026-09-01T09:30", R"({"kind":"entrySplit","entry":"e","at":1788247800000})"},
      {"-y entries rebuild --period yesterday",
       R"({"kind":"entriesRebuild","from":1788213600000,"to":1788300000000})"},
      {"report --by client --per day --from monday --to tuesday",
       R"({"kind":"report","filter":{"startMs":1788127200000,"endMs":1788300000000,"categoryId":null,)"
       R"("projectId":null,"clientId":null,"app":null,"status":null,"billable":null,"search":null},)"
       R"("boundaries":[1788127200000,1788213600000,1788300000000],"groupBy":"client"})"},
      {"projects show Acme",
       R"({"kind":"projectShow","project":"Acme","rangeStart":1788213600000,"rangeEnd":1790805600000,)"
       R"("monthStart":1788213600000})"},
      {"projects add Foo --due 2026-09-30",
       R"({"kind":"projectCreate","project":{"clientId":null,"name":"Foo","color":"#9b87df","description":null,)"
       R"("aiHints":null,"status":null,"dueDate":1790719200000,"budgetKind":null,"budgetValue":null,)"
       R"("budgetPeriod":null,"billableDefault":null,"hourlyRate":null}})"},
      {"projects edit Foo --client none --rate 85.5",
       R"({"kind":"projectEdit","project":"Foo","patch":{"clientId":null,"name":null,"color":null,"status":null,)"
       R"("budgetKind":null,"budgetPeriod":null,"billableDefault":null,"hourlyRate":85.5}})"},
      {"clients edit Acme --email a@b --archived true",
       R"({"kind":"clientEdit","client":"Acme","patch":{"name":null,"email":"a@b","archived":true}})"},
      {"categories add Deep --work true",
       R"({"kind":"categoryCreate","category":{"name":"Deep","color":"#9b87df","description":null,"aiPrompt":null,)"
       R"("billableDefault":null,"countsAsWork":true,"sort":null}})"},
      {"settings set breaks.work-minutes 45",
       R"({"kind":"settingsSet","key":"breaks.workMinutes","value":45})"},
      {"settings set theme dark", R"({"kind":"settingsSet","key":"theme","value":"dark"})"},
      {"settings set x [", R"({"kind":"settingsSet","key":"x","value":"["})"},
      {"settings set breaks.enabled true", R"({"kind":"settingsSet","key":"breaks.enabled","value":true})"},
      {"paths", R"({"kind":"paths"})"},
  };
  for (const auto& [line, expected] : cases) {
    world_.sent.clear();
    (void)world_.run(words(line));
    // Ends the test if nothing was sent, since the next line reads the first element.
    ASSERT_EQ(world_.sent.size(), 1u) << line;
    EXPECT_EQ(world_.sent[0], expected) << line;
  }
  // An empty client text sets the client rather than clearing it.
  world_.sent.clear();
  (void)world_.run({"projects", "edit", "Foo", "--client", ""});
  // The `--client none` case above gives null for the same field, so the two spellings must stay
  // distinct.
  EXPECT_NE(world_.sent.at(0).find(R"("clientId":"")"), std::string::npos);
}

// The terminal flag stays false here, so the deleting and resetting commands are refused with
// their question and a hint to pass --yes. Ranges are checked before the question: `entries
// rebuild --last x` reports the bad duration, not the missing --yes.
TEST_F(RunCommand, RefusesBeforeSendingAnything) {
  struct Case {
    std::vector<std::string> line;
    // The exact text expected, or null where the command line itself does not refuse.
    const char* message;
  };
  // 02:30 on 2026-03-29 is skipped in Berlin, where clocks go from 02:00 straight to 03:00. Units
  // are case-sensitive, so 7D fails where 7d would pass.
  const Case cases[] = {
      {{"--data-dir", "", "status"}, "cannot make an empty path absolute"},
      {{"entries", "edit", "abc"}, "nothing to change; pass a field such as --project"},
      {{"entries", "approve"}, "name entries to approve, or pass --all-pending"},
      {{"entries", "list", "--from", "2026-03-29T02:30"}, "2026-03-29T02:30 does not exist in local time"},
      {{"entries", "list", "--last", "7D"}, "expected a duration such as 90m, 12h, 7d or 2w, not \"7D\""},
      {{"entries", "add", "--from", "2026-09-02T10:00", "--to", "nope"},
       "expected a date (2026-09-01), an ISO 8601 date-time (2026-09-01T09:00, local unless it has an "
       "offset), "
       "today, yesterday, a weekday (monday), this-week, last-week, this-month or last-month, not \"nope\""},
      {{"report", "--per", "day", "--last", "1000d"}, nullptr},
      {{"timers", "rm", "t3"}, "Delete timer \"t3\"? Pass --yes to confirm."},
      {{"timers", "reset", "t3"}, "Reset timer \"t3\" to zero? Pass --yes to confirm."},
      {{"entries", "rm", "a"}, "Delete 1 entry? Pass --yes to confirm."},
      {{"projects", "rm", "Acme"}, "Delete project \"Acme\"? Pass --yes to confirm."},
      {{"entries", "rebuild", "--last", "x"}, "expected a duration such as 90m, 12h, 7d or 2w, not \"x\""},
  };
  for (const auto& c : cases) {
    world_.sent.clear();
    const Response r = world_.reply(c.line);
    if (!c.message) continue;  // a long report is the desktop side's to refuse
    ASSERT_TRUE(r.error) << c.message;
    EXPECT_EQ(r.error->code, "INVALID_ARGUMENT");
    EXPECT_EQ(r.error->message, c.message);
    EXPECT_TRUE(world_.sent.empty()) << c.message;
  }
}

TEST_F(RunCommand, SocketPathsLongerThanSunPathTakesAreRefused) {
  // A relative folder is resolved against the current one, and its "." part is dropped.
  auto relative = kelo::client_paths("rel/./dir");
  ASSERT_TRUE(relative.has_value());
  EXPECT_EQ(relative->data_dir, std::filesystem::current_path().string() + "/rel/dir");

  // Without a runtime or cache folder: HOME plus 45 bytes of socket
  // directory and name, and sun_path holds 107.
  ScopedEnv no_runtime("XDG_RUNTIME_DIR", std::nullopt);
  ScopedEnv no_cache("XDG_CACHE_HOME", std::nullopt);
  // The slash and 61 letters make 62 bytes, and 62 + 45 = 107, the longest path accepted. On Linux
  // `sun_path` has 108 bytes, and the last one is needed for the terminating zero.
  ScopedEnv fits("HOME", "/" + std::string(61, 'h'));
  auto ok = kelo::client_paths("/data");
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(ok->socket_path.size(), 107u);
  // One letter more gives 63 + 45 = 108 bytes, the first length refused.
  ScopedEnv too_long("HOME", "/" + std::string(62, 'h'));
  auto refused = kelo::client_paths("/data");
  ASSERT_FALSE(refused.has_value());
  // Only the start and the end of the message are compared, which leaves out the rest of the long
  // folder and the socket's own name.
  EXPECT_EQ(refused.error().error->message.rfind("the socket path /hhh", 0), 0u);
  EXPECT_TRUE(
      refused.error().error->message.ends_with(".sock is 108 bytes, longer than the 107 a Unix socket takes; "
                                               "set XDG_RUNTIME_DIR to a shorter folder"));
}

TEST_F(RunCommand, QuestionsAcceptOnlyYes) {
  world_.terminal = true;
  // Spaces and tabs around the answer are ignored. A lone y may be in either case, but "Yes" is
  // refused while "yes" passes. The end of input and a stray byte after the y count as no.
  const std::pair<std::optional<std::string>, bool> answers[] = {
      {"y", true},   {"Y", true}, {" yes\t", true},      {"Yes", false},
      {"no", false}, {"", false}, {std::nullopt, false}, {std::string("y\xff"), false}};
  for (const auto& [typed, confirmed] : answers) {
    world_.sent.clear();
    world_.typed = typed;
    const Response r = world_.reply(words("entries rm a b"));
    EXPECT_EQ(world_.prompt, "Delete 2 entries? [y/N] ");
    // A yes sends exactly one operation for both entries; anything else sends none.
    EXPECT_EQ(world_.sent.size(), confirmed ? 1u : 0u) << typed.value_or("<end>");
    if (!confirmed) {
      EXPECT_EQ(r.error->code, "FAILED");
      EXPECT_EQ(r.error->message, "Nothing was changed.");
    }
  }
}

// The ids to approve come from a listing of pending entries. Items without a text id are left out,
// here {"x":1} and the numeric 7, so only e1 and e2 are sent.
TEST_F(RunCommand, ApprovingAllPendingFollowsTheListing) {
  world_.answer = [](const std::string& kind) {
    if (kind == "entriesList")
      return Response::success(
          json::parse(R"({"entries":[{"id":"e1"},{"x":1},{"id":7},{"id":"e2"}],"truncated":false})").value());
    return Response::success(json::Value::array());
  };
  (void)world_.run(words("entries approve --all-pending --period today"));
  // One listing and one approval: "truncated" is false, so no second page is asked for.
  ASSERT_EQ(world_.sent.size(), 2u);
  EXPECT_NE(world_.sent[0].find(R"("status":"pending")"), std::string::npos);
  EXPECT_NE(world_.sent[0].find(R"("limit":500)"), std::string::npos);
  EXPECT_EQ(world_.sent[1], R"({"kind":"entriesApprove","entries":["e1","e2"]})");

  world_.sent.clear();
  // With nothing pending, no approval is sent and the reply is an empty list, not an error.
  world_.answer = [](const std::string&) {
    return Response::success(json::parse(R"({"entries":[]})").value());
  };
  const Response none = world_.reply(words("entries approve --all-pending"));
  EXPECT_EQ(world_.sent.size(), 1u);
  EXPECT_TRUE(none.ok);
  EXPECT_EQ(json::dump(*none.data), "[]");

  world_.sent.clear();
  // A listing that fails ends the command with its own message, and no approval follows.
  world_.answer = [](const std::string&) { return Response::failed("db gone"); };
  EXPECT_EQ(world_.reply(words("entries approve --all-pending")).error->message, "db gone");
  EXPECT_EQ(world_.sent.size(), 1u);
}

// More pending entries than one request carries: page after page until
// none is left, and the reply holds every approved entry.
TEST_F(RunCommand, ApprovingAllPendingPagesThroughTheWholeRange) {
  std::vector<std::string> pending;
  for (int i = 0; i < 1234; ++i) pending.push_back("e" + std::to_string(i));
  std::vector<std::size_t> approved_per_request;
  // Acts as a small store. A listing returns the first `limit` pending entries and an approval
  // removes the ones it names, so the next listing, which also starts at the front, brings the
  // following page.
  world_.answer = [&](const std::string& kind) {
    const json::Value op = json::parse(world_.sent.back()).value();
    if (kind == "entriesList") {
      const std::size_t limit = op["limit"].get<std::size_t>();
      json::Value entries = json::Value::array();
      for (std::size_t i = 0; i < pending.size() && i < limit; ++i) {
        json::Value e = json::Value::object();
        e["id"] = pending[i];
        entries.push_back(std::move(e));
      }
      json::Value data = json::Value::object();
      data["entries"] = std::move(entries);
      // True for 1234 and 734 entries left and false for 234, which makes the third page the last.
      data["truncated"] = pending.size() > limit;
      return Response::success(std::move(data));
    }
    json::Value done = json::Value::array();
    for (const auto& id : op["entries"]) {
      std::erase(pending, id.get<std::string>());
      done.push_back(json::Value::object());
    }
    // Notes the size of each request, so that the split into pages can be checked as well as the
    // total.
    approved_per_request.push_back(done.size());
    return Response::success(std::move(done));
  };
  const Response all = world_.reply(words("entries approve --all-pending --period this-month"));
  ASSERT_TRUE(all.ok);
  EXPECT_EQ(all.data->size(), 1234u);
  EXPECT_TRUE(pending.empty());
  EXPECT_EQ(approved_per_request, (std::vector<std::size_t>{500, 500, 234}));

  // A failure part-way says how much was done before it.
  pending = {"a", "b"};
  // The store lists one entry at a time and always claims there are more. Approving "a" works and
  // leaves one pending; the approval of "b" then finds fewer than two and fails, so the message
  // counts one entry. The failure returns before anything is removed, so `pending.front()` always
  // has an element to read.
  world_.answer = [&](const std::string& kind) {
    if (kind == "entriesApprove" && pending.size() < 2) return Response::failed("database is locked");
    json::Value data = json::Value::object();
    data["entries"] = json::Value::array();
    data["entries"].push_back(json::parse(R"({"id":")" + pending.front() + R"("})").value());
    data["truncated"] = true;
    if (kind == "entriesList") return Response::success(std::move(data));
    pending.erase(pending.begin());
    return Response::success(json::parse(R"([{}])").value());
  };
  EXPECT_EQ(world_.reply(words("entries approve --all-pending")).error->message,
            "database is locked (1 entry approved before this failure)");
}

// The same reply ends in three ways: the bare content as `ReadyText`, the whole reply data with
// --json, or a file with --out.
TEST_F(RunCommand, ExportsToStandardOutputOrAFile) {
  world_.answer = [](const std::string&) {
    return Response::success(json::parse(R"({"content":"date,start\n","count":2})").value());
  };
  const auto text = world_.run(words("entries export"));
  ASSERT_TRUE(std::holds_alternative<kelo::ReadyText>(text));
  EXPECT_EQ(std::get<kelo::ReadyText>(text).text, "date,start\n");

  const Response envelope = world_.reply(words("--json entries export --format json"));
  EXPECT_EQ(json::dump(*envelope.data), R"({"content":"date,start\n","count":2})");
  EXPECT_NE(world_.sent.back().find(R"("format":"json")"), std::string::npos);

  TempDir dir;
  const std::string file = dir.file("e.csv");
  const Response written = world_.reply({"entries", "export", "--out", file});
  ASSERT_TRUE(written.ok);
  // With --out the content goes to the file, and the reply carries the count and the path in its
  // place.
  EXPECT_EQ(json::dump(*written.data), R"({"count":2,"path":")" + file + R"("})");
  std::ifstream in(file);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "date,start\n");

  // Through a link the named file is replaced and the link stays a link.
  const std::string link = dir.file("latest.csv");
  std::filesystem::create_symlink(file, link);
  world_.answer = [](const std::string&) {
    return Response::success(json::parse(R"({"content":"date,end\n","count":1})").value());
  };
  ASSERT_TRUE(world_.reply({"entries", "export", "--out", link}).ok);
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  // Opened anew, because `in` has already been read to its end.
  std::ifstream again(file);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(again), {}), "date,end\n");

  // /dev/full opens normally but fails every write with ENOSPC, so this covers an error after the
  // file was opened.
  const Response full = world_.reply(words("entries export --out /dev/full"));
  ASSERT_TRUE(full.error);
  EXPECT_EQ(full.error->code, "FAILED");
  EXPECT_EQ(full.error->message, "/dev/full: No space left on device (os error 28)");
}

// The whole settings record is fetched and the key is looked up in it here. Dashed and camel-case
// spellings find the same value, and a key that names a group returns the whole group.
TEST_F(RunCommand, ReadsOneSettingByItsDottedKey) {
  world_.answer = [](const std::string&) {
    return Response::success(
        json::parse(R"({"breaks":{"workMinutes":50,"enabled":true},"theme":"dark"})").value());
  };
  EXPECT_EQ(json::dump(*world_.reply(words("settings get breaks.work-minutes")).data), "50");
  EXPECT_EQ(json::dump(*world_.reply(words("settings get breaks.workMinutes")).data), "50");
  EXPECT_EQ(json::dump(*world_.reply(words("settings get breaks")).data),
            R"({"workMinutes":50,"enabled":true})");
  // "theme" holds a text, so there is nothing below it to step into.
  const Response unknown = world_.reply(words("settings get theme.x"));
  EXPECT_EQ(unknown.error->code, "INVALID_ARGUMENT");
  EXPECT_EQ(unknown.error->message, "unknown setting theme.x");
}

TEST_F(RunCommand, AppFlowsStartShowAndQuit) {
  // Nothing is answering yet, so quitting succeeds without sending anything.
  const Response closed = world_.reply(words("app quit"));
  EXPECT_TRUE(world_.sent.empty());
  EXPECT_EQ(json::dump(*closed.data), R"({"alreadyClosed":true})");

  world_.answering = true;
  (void)world_.reply(words("app quit"));
  EXPECT_EQ(world_.sent, std::vector<std::string>{"quit_and_wait"});

  world_.sent.clear();
  world_.answer = [](const std::string& kind) {
    if (kind == "hello")
      return Response::success(
          json::parse(R"({"appVersion":"0.9.12","protocolVersion":2,"running":true,"dataDir":"/d"})")
              .value());
    return Response::success(json::Value::object());
  };
  // The program is already running, so tracking and showing are sent as operations. "hello" comes
  // last and supplies the appVersion of the reply.
  const Response shown = world_.reply(words("app start --show --track"));
  EXPECT_EQ(world_.sent,
            (std::vector<std::string>{R"({"kind":"trackSet","enabled":true})",
                                      R"({"kind":"appOpen","review":false})", R"({"kind":"hello"})"}));
  EXPECT_EQ(json::dump(*shown.data), R"({"launched":false,"tracking":true,"appVersion":"0.9.12"})");

  world_.sent.clear();
  world_.answering = false;
  // Here the program has to be launched, and the launch itself takes the show flag, so no appOpen
  // is sent and "hello" is the only operation.
  const Response launched = world_.reply(words("app start --show"));
  EXPECT_EQ(world_.sent, std::vector<std::string>{R"({"kind":"hello"})"});
  EXPECT_EQ(json::dump(*launched.data), R"({"launched":true,"tracking":false,"appVersion":"0.9.12"})");

  world_.sent.clear();
  world_.located.clear();
  // The launch shows the window, so nothing needs sending.
  const Response opened = world_.reply(words("app open"));
  EXPECT_TRUE(world_.sent.empty());
  EXPECT_EQ(world_.located, std::vector<bool>{true});
  EXPECT_EQ(json::dump(*opened.data), "{}");

  // A launch that fails ends the command with its own message.
  world_.launches = false;
  const Response missing = world_.reply(words("track start"));
  EXPECT_EQ(missing.error->code, "FAILED");
  EXPECT_EQ(missing.error->message, "Could not find the Hourlark app.");
}

}  // namespace
