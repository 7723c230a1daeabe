// Whole-program tests of kelo: the real kelo typed as a new user would, with
// HOME in a temporary directory; the real hourlark where the desktop program
// is needed, and a scripted socket server where what kelo sends is checked.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "rpc/framing.h"
#include "rpc/socket_path.h"
#include "testing/desktop_session.h"
#include "testing/temp_dir.h"
#include "util/json_reader.h"
#include "util/sqlite.h"

// Spawns kelo as a separate process and checks its exit code, both output streams and what it
// leaves on disk. User gives a test a private home and environment, starts programs with their
// output sent to files, and reads those files back once the process has ended. The KeloWithData
// tests have the desktop program create the database, then run commands against the file or
// through the running program. Some other tests put a ScriptedServer on the user's socket to see
// the request and choose the reply. Such a server must be declared after its User, whose
// destructor signals the process behind that socket.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A file that cannot be opened reads as an empty string, so a missing output file shows up as a
// failed text comparison, not as an error here.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Whether a process still runs (a zombie that nobody reaped yet has ended).
bool alive(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  // The second field is the program name in parentheses and may itself hold spaces or a ')', so
  // the search runs from the end. In "12 (a) b) S 1" the last ')' is followed by a space and then
  // the state letter, two places on.
  const auto close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

// Exactly one of status and signal is filled in by finish: a normal exit leaves signal at 0, a
// fatal signal leaves status at -1.
struct Ran {
  int status = -1;  // the exit code, or -1 when a signal ended it
  int signal = 0;
  std::string out;
  std::string err;
};

// A started process that has not been waited for. Pass it to finish once, which reaps it and reads
// the two files.
struct Child {
  pid_t pid = -1;
  std::string out_path, err_path;
};

// One user's home, and the processes run in it.
class User {
 public:
  User() : home(tmp.path() / "home") { fs::create_directories(home); }

  std::string data_dir() const { return (home / ".local/share/hourlark").string(); }
  std::string database() const { return data_dir() + "/activity.db"; }
  std::string socket_dir() const { return (home / ".cache/hourlark/cli").string(); }
  std::string socket_path() const { return socket_dir() + "/" + rpc::socket_name(data_dir()); }

  // Built anew for each start, so a change to tz takes effect from the next process on.
  std::vector<std::string> environment() const {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      const std::string name = entry.substr(0, entry.find('='));
      // These would leak the developer's own setup into the test. An inherited XDG_ variable could
      // move the data or the socket away from the default folders under HOME that data_dir and
      // socket_dir spell out.
      if (name == "HOME" || name == "TZ" || name == "KELO_APP" || name.starts_with("XDG_")) continue;
      env.push_back(entry);
    }
    env.push_back("HOME=" + home.string());
    env.push_back("TZ=" + tz);
    env.push_back(std::string("KELO_APP=") + HOURLARK_PATH);
    return env;
  }

  // Returns as soon as the process is spawned, so a test can have several running at once. Output
  // goes to files, not pipes: nobody has to drain them while the process runs, and a long output
  // cannot block it.
  Child start(const std::string& program, const std::vector<std::string>& args,
              const std::string& in = "/dev/null") {
    // Shared by all User objects; the increment gives each start its own pair of files, and the
    // err file reuses the number just taken for out.
    static int serial = 0;
    Child c;
    c.out_path = tmp.file("out" + std::to_string(++serial));
    c.err_path = tmp.file("err" + std::to_string(serial));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, c.out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, c.err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // File actions run in the order they were added, so the three opens above happen before the
    // change of directory.
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    std::vector<std::string> argv_s{program};
    argv_s.insert(argv_s.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers lead into argv_s, which must not grow or go away before the spawn; env_s below
    // is kept in a named variable for the same reason.
    for (auto& a : argv_s) argv.push_back(a.data());
    argv.push_back(nullptr);
    auto env_s = environment();
    std::vector<char*> envp;
    for (auto& e : env_s) envp.push_back(e.data());
    envp.push_back(nullptr);
    // A spawn failure is a broken test setup, not a result to check, so it ends the whole test
    // program.
    if (posix_spawn(&c.pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) std::abort();
    posix_spawn_file_actions_destroy(&actions);
    return c;
  }

  Ran finish(const Child& c) {
    Ran r;
    int status = 0;
    // Wait first, read after: the files are complete only when the process has ended.
    waitpid(c.pid, &status, 0);
    if (WIFEXITED(status)) r.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
    r.out = read_file(c.out_path);
    r.err = read_file(c.err_path);
    return r;
  }

  Ran kelo(const std::vector<std::string>& args, const std::string& in = "/dev/null") {
    return finish(start(KELO_PATH, args, in));
  }

  // The program the desktop program's socket belongs to, when it answers.
  std::optional<pid_t> serving_pid() const {
    // Asks the kernel and not the program: a connected Unix socket reports the process that was
    // listening on the other end. No value comes back when the connect fails, for example when a
    // socket file is left over but nobody listens.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, socket_path().c_str(), sizeof addr.sun_path - 1);
    std::optional<pid_t> pid;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
      ucred cred{};
      socklen_t len = sizeof cred;
      if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0) pid = cred.pid;
    }
    ::close(fd);
    return pid;
  }

  // A desktop program that a test left running is ended by its process id.
  ~User() {
    // With a ScriptedServer still listening, this pid would be the test program itself. Declaring
    // the server after the User has it destroyed first, so the connect fails here and nothing is
    // signalled.
    if (auto pid = serving_pid()) {
      ::kill(*pid, SIGTERM);
      // Waits up to 50 times 100 ms, about 5 s, for an orderly end before SIGKILL. This body runs
      // before tmp is destroyed, so the program is not left working in a folder that is going
      // away.
      for (int i = 0; i < 50 && alive(*pid); ++i) std::this_thread::sleep_for(100ms);
      if (alive(*pid)) ::kill(*pid, SIGKILL);
    }
  }

  // Has to stay ahead of home and cwd, which are initialized from it; members are initialized in
  // the order of their declaration.
  testing_support::TempDir tmp;
  fs::path home;
  std::string tz = "UTC";
  std::string cwd = tmp.path().string();
};

// Files under a folder, recursively.
std::size_t count_entries(const fs::path& dir) {
  std::size_t n = 0;
  for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it) ++n;
  return n;
}

// Gives a text such as 2026-03-14T09:00. The date is taken in UTC, which matches kelo's local time
// only while User::tz keeps its default of UTC.
std::string yesterday_at(const char* hhmm) {
  std::time_t t = std::time(nullptr) - 86'400;
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%s", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, hhmm);
  return buf;
}

// A scripted desktop program at the user's socket path: records every
// request and answers each with `reply` (nothing when it returns none).
class ScriptedServer {
 public:
  // The socket is bound and listening before the constructor returns, so kelo can connect right
  // away even if the thread has not reached accept yet.
  ScriptedServer(const User& user, std::function<std::optional<std::string>(const std::string&)> reply)
      : reply_(std::move(reply)) {
    fs::create_directories(user.socket_dir());
    // Replaces the mode whatever the umask made of it, leaving the folder open to its owner alone.
    fs::permissions(user.socket_dir(), fs::perms::owner_all, fs::perm_options::replace);
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, user.socket_path().c_str(), sizeof addr.sun_path - 1);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 8) != 0)
      std::abort();
    ::chmod(user.socket_path().c_str(), 0600);
    // Serves one connection at a time and reads a single request from each. `reply` runs on this
    // thread, so whatever it captures by reference must outlive the server.
    thread_ = std::thread([this] {
      for (;;) {
        const int c = ::accept(fd_, nullptr, nullptr);
        // The way out of the loop: the destructor shuts the listening socket down, which makes a
        // blocked accept fail.
        if (c < 0) return;
        // Counted before anything is read, so a client that connects and sends nothing is noticed
        // too.
        ++connections;
        auto body = rpc::read_frame(c, rpc::kMaxRequestBytes);
        if (body) {
          requests.push_back(*body);
          // Without an answer the connection is simply closed, and the client sees the end of the
          // stream where a reply was due.
          if (auto answer = reply_(*body)) (void)rpc::write_frame(c, *answer);
        }
        ::close(c);
      }
    });
  }
  ~ScriptedServer() {
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    // Joined after the shutdown, since the thread would otherwise sit in accept and the join would
    // not return.
    thread_.join();
  }

  std::vector<std::string> requests;
  int connections = 0;

 private:
  std::function<std::optional<std::string>(const std::string&)> reply_;
  int fd_ = -1;
  std::thread thread_;
};

// Wraps `data`, which must already be JSON text, in the envelope of a successful reply.
std::string ok_reply(const std::string& data) {
  return R"({"schemaVersion":2,"ok":true,"data":)" + data + "}";
}

TEST(KeloNoData, RefusesWithoutTouchingTheDisk) {
  User user;
  const Ran status = user.kelo({"--json", "status"});
  EXPECT_EQ(status.status, 1);
  EXPECT_EQ(
      status.out,
      R"({"error":{"code":"NO_DATA","message":"This laptop doesn't have any kelo data. Are you sure you've )"
      R"(installed the app before?"},"ok":false,"schemaVersion":2})"
      "\n");
  // Not even an empty folder may appear: looking for data must not create the place where it would
  // be.
  EXPECT_EQ(count_entries(user.home), 0u);

  // With the same bare home this command ends with 3, where status ends with 1.
  EXPECT_EQ(user.kelo({"--json", "focus", "stop"}).status, 3);
  // Without --json the same sentence goes to standard error as plain text.
  EXPECT_EQ(user.kelo({"status"}).err,
            "This laptop doesn't have any kelo data. Are you sure you've installed the app before?\n");
}

TEST(KeloNoData, ForeignSchemaVersionsExitWithFour) {
  User user;
  fs::create_directories(user.data_dir());
  { std::ofstream touch(user.database()); }
  // An empty file is a valid SQLite database whose user_version is 0, which counts as older.
  const Ran older = user.kelo({"status"});
  EXPECT_EQ(older.status, 4);
  EXPECT_EQ(
      older.err,
      "Your Hourlark data is from an older version of the app. Update Hourlark and open it once, then try "
      "again.\n");
  // Still zero bytes, so kelo neither created tables nor wrote a header while finding out the
  // version.
  EXPECT_EQ(fs::file_size(user.database()), 0u);

  fs::remove(user.database());
  {
    // The number must stay above the schema version kelo accepts; once that reaches 11, this test
    // needs a higher one. The inner scope closes the connection before kelo opens the file.
    auto conn = db::Connection::open(user.database());
    ASSERT_TRUE(conn && conn->exec("CREATE TABLE t(x); PRAGMA user_version = 11;"));
  }
  const Ran newer = user.kelo({"--json", "status"});
  EXPECT_EQ(newer.status, 4);
  EXPECT_NE(
      newer.out.find("Your Hourlark data is from a newer version of the app than this kelo. Update kelo to "
                     "match the app."),
      std::string::npos);
}

// The desktop program made the database once; then it is closed and kelo
// works on the file itself.
class KeloWithData : public ::testing::Test {
 protected:
  // Start and quit are checked with ASSERT, because the tests of this fixture mean nothing without
  // a database or with a program still running. Starting creates the file; quitting leaves it to
  // kelo alone.
  void SetUp() override {
    const Ran started = user.kelo({"app", "start"});
    ASSERT_EQ(started.status, 0) << started.err;
    EXPECT_EQ(started.out, "Hourlark 0.9.12 is running in the background.\n");
    const Ran quit = user.kelo({"app", "quit"});
    ASSERT_EQ(quit.status, 0) << quit.err;
    EXPECT_EQ(quit.out, "Hourlark quit.\n");
    ASSERT_TRUE(fs::is_regular_file(user.database()));
  }

  // The same session of commands, offline or through the running program.
  void work_through_a_day(bool running) {
    const Ran status = user.kelo({"status"});
    EXPECT_EQ(status.status, 0) << status.err;
    // The mode shows only in this status text. Every check below is the same for both, which is
    // the point: the user must not notice which way a command went. The running text is compared
    // by its beginning because what follows is not fixed.
    if (running) {
      EXPECT_TRUE(status.out.starts_with("Hourlark 0.9.12 is running, ")) << status.out;
    } else {
      EXPECT_EQ(status.out,
                "Hourlark 0.9.12 is not running; nothing new is being tracked.\n"
                "        Start it with `kelo app start`.\n"
                "Today:  0s tracked\n");
    }
    // A new timer is listed as paused with 0s elapsed, so the output does not depend on how fast
    // the test runs.
    const Ran timer = user.kelo({"timers", "new", "Deep work"});
    EXPECT_EQ(timer.status, 0) << timer.err;
    EXPECT_EQ(timer.out, "TIMER      ELAPSED  STATE\nDeep work  0s       paused\n");

    const Ran project = user.kelo({"projects", "add", "Acme", "--hints", "~/Code/acme"});
    EXPECT_EQ(project.status, 0) << project.err;
    EXPECT_TRUE(project.out.starts_with("Saved project Acme (")) << project.out;

    // From 09:00 to 10:30 is 90 minutes, which the checks below expect as 1h 30m in the list and
    // the report and as 1.50 hours in the CSV. Placing it yesterday keeps it in the past at
    // whatever hour the test runs.
    const Ran added = user.kelo({"entries", "add", "--from", yesterday_at("09:00"), "--to",
                                 yesterday_at("10:30"), "-d", "Standup", "--project", "Acme"});
    EXPECT_EQ(added.status, 0) << added.err;
    EXPECT_TRUE(added.out.starts_with("Added entry ")) << added.out;

    const Ran listed = user.kelo({"entries", "list", "--period", "yesterday"});
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_NE(listed.out.find("09:00-10:30  1h 30m"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("Acme"), std::string::npos);
    EXPECT_TRUE(listed.out.ends_with("\n1 entry, 1h 30m total\n")) << listed.out;

    const Ran report = user.kelo({"report", "--per", "day", "--last", "7d"});
    EXPECT_EQ(report.status, 0) << report.err;
    EXPECT_TRUE(report.out.starts_with("GROUP ")) << report.out;
    EXPECT_NE(report.out.find("\nAcme "), std::string::npos) << report.out;
    EXPECT_TRUE(report.out.ends_with("\nTotal 1h 30m\n")) << report.out;

    const Ran exported = user.kelo({"entries", "export", "--out", "e.csv", "--last", "7d"});
    EXPECT_EQ(exported.status, 0) << exported.err;
    EXPECT_EQ(exported.out, "Wrote 1 entries to e.csv.\n");
    // The relative name e.csv ends up here because kelo runs with User::cwd, the temporary folder.
    const std::string csv = read_file(user.tmp.file("e.csv"));
    EXPECT_TRUE(csv.starts_with("date,start,end,hours,description,category,project,client,status,billable\n"))
        << csv;
    // Starts at the comma after the date, which changes from day to day. The empty field between
    // Standup and Acme is the category, which the entry was not given.
    EXPECT_NE(csv.find(",09:00,10:30,1.50,Standup,,Acme,"), std::string::npos) << csv;
  }

  User user;
};

TEST_F(KeloWithData, WorksOfflineOnTheDatabase) {
  work_through_a_day(false);
  const Ran app = user.kelo({"app", "status"});
  EXPECT_TRUE(app.out.starts_with("Hourlark 0.9.12 is not running; nothing new is being tracked.\n"))
      << app.out;
  // None of the commands, the writing ones included, may have started the desktop program on the
  // side.
  EXPECT_FALSE(user.serving_pid());
}

TEST_F(KeloWithData, WorksThroughTheRunningProgramAndQuitsIt) {
  ASSERT_EQ(user.kelo({"app", "start"}).status, 0);
  // Taken while the program still answers; after the quit there is no socket left to ask.
  const auto pid = user.serving_pid();
  ASSERT_TRUE(pid);
  work_through_a_day(true);
  EXPECT_EQ(user.kelo({"app", "status"}).out, "Hourlark 0.9.12 is running.\nData: " + user.data_dir() + "\n");

  const Ran quit = user.kelo({"app", "quit"});
  EXPECT_EQ(quit.status, 0) << quit.err;
  EXPECT_EQ(quit.out, "Hourlark quit.\n");
  // kelo answers once the program let go of its lock and socket; the
  // process itself ends a moment later.
  EXPECT_TRUE(testing_support::wait_until([&] { return !alive(*pid); })) << "the program is gone";
  const Ran again = user.kelo({"app", "quit"});
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.out, "Hourlark was not running.\n");
}

// One line with the type and name of every schema object, opened read-only so that looking changes
// nothing. A failure comes back as text too: the error message when the file does not open, "?"
// when the query gives no value.
std::string schema_of(const std::string& database) {
  auto conn = db::Connection::open(database, db::Connection::Mode::ReadOnly);
  if (!conn) return conn.error();
  return conn
      ->query_value<std::string>(
          "SELECT group_concat(type || ' ' || name, ', ') FROM "
          "(SELECT type, name FROM sqlite_master ORDER BY name)")
      .value_or("?");
}

// The desktop program adds indexes outside the versioned schema; kelo, working
// offline on a file that lacks one, leaves the schema as it found it.
TEST_F(KeloWithData, OfflineNeverChangesTheSchema) {
  {
    auto conn = db::Connection::open(user.database());
    ASSERT_TRUE(conn && conn->exec("DROP INDEX idx_time_entries_span"));
  }
  const std::string before = schema_of(user.database());
  EXPECT_EQ(before.find("idx_time_entries_span"), std::string::npos);
  // An index that must be present shows that the text is a real schema. Without this, two equal
  // error texts would pass the comparison at the end.
  EXPECT_NE(before.find("idx_time_entries_category"), std::string::npos) << before;
  // One of these writes a row and the others read, so both ways of opening the database are
  // covered.
  for (const auto& args :
       std::vector<std::vector<std::string>>{{"status"}, {"timers", "new", "x"}, {"entries", "list"}}) {
    const Ran r = user.kelo(args);
    EXPECT_EQ(r.status, 0) << r.err;
  }
  EXPECT_EQ(schema_of(user.database()), before);
}

TEST_F(KeloWithData, AnotherDataDirectoryStartsNothing) {
  // Only a path; the folder is not created here.
  const std::string other = user.tmp.file("elsewhere");
  for (const auto& command :
       std::vector<std::vector<std::string>>{{"app", "start"}, {"track", "start"}, {"app", "open"}}) {
    std::vector<std::string> args{"--data-dir", other};
    args.insert(args.end(), command.begin(), command.end());
    const auto started = std::chrono::steady_clock::now();
    const Ran r = user.kelo(args);
    EXPECT_EQ(r.status, 1) << command[0];
    EXPECT_EQ(r.err, "Hourlark keeps its data in " + user.data_dir() +
                         ", so kelo cannot start it for --data-dir " + other +
                         ". Nothing was started; run the command without --data-dir.\n");
    // The refusal has to come at once, not after waiting for a program to come up.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
    // Looks at the user's default socket, where a program started despite the option would answer.
    EXPECT_FALSE(user.serving_pid()) << "no program was started";
  }
}

TEST_F(KeloWithData, TwoOfflineCallsAtOnceBothSucceed) {
  std::vector<Child> children;
  // All four are spawned before the first is waited for, so their writes to the one database can
  // overlap.
  for (int i = 0; i < 4; ++i)
    children.push_back(user.start(KELO_PATH, {"timers", "new", "t" + std::to_string(i)}));
  for (const auto& c : children) {
    const Ran r = user.finish(c);
    EXPECT_EQ(r.status, 0) << r.err;
  }
  const Ran list = user.kelo({"timers", "list"});
  for (int i = 0; i < 4; ++i)
    EXPECT_NE(list.out.find("t" + std::to_string(i) + " "), std::string::npos) << list.out;
}

TEST(KeloTimeWords, SendsTheLocalRangeAndRefusesBadTimesBeforeConnecting) {
  User user;
  // Set before the first kelo call, which reads it through environment().
  user.tz = "Europe/Berlin";
  ScriptedServer server(
      user, [](const std::string&) { return ok_reply(R"({"entries":[],"names":{},"truncated":false})"); });
  const Ran listed = user.kelo({"entries", "list", "--from", "2026-09-01", "--to", "2026-09-30"});
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.out, "No entries in this range.\n");
  ASSERT_EQ(server.requests.size(), 1u);
  const auto request = json::parse(server.requests[0]).value();
  // 2026-09-01 00:00 in Berlin is 22:00 UTC on 31 August, two hours behind for summer time. The
  // end is 30 days later, midnight at the start of 1 October: a --to date takes in that whole day.
  EXPECT_EQ(request["operation"]["filter"]["startMs"], 1788213600000u);
  EXPECT_EQ(request["operation"]["filter"]["endMs"], 1790805600000u);
  EXPECT_TRUE(server.requests[0].starts_with(R"({"protocolVersion":2,"operation":{"kind":"entriesList",)"));

  // Clocks in Berlin jump from 02:00 to 03:00 that night, so 02:30 has no instant to stand for and
  // is refused, not shifted.
  const Ran skipped = user.kelo({"entries", "list", "--from", "2026-03-29T02:30"});
  EXPECT_EQ(skipped.status, 2);
  EXPECT_EQ(skipped.err, "2026-03-29T02:30 does not exist in local time\n");
  const Ran duration = user.kelo({"entries", "list", "--last", "7D"});
  EXPECT_EQ(duration.status, 2);
  EXPECT_EQ(duration.err, "expected a duration such as 90m, 12h, 7d or 2w, not \"7D\"\n");

  const Ran bogus = user.kelo({"--json", "--bogus"});
  EXPECT_EQ(bogus.status, 2);
  // A usage error under --json stays a single line, so a script can parse it like other replies.
  EXPECT_EQ(std::count(bogus.out.begin(), bogus.out.end(), '\n'), 1);
  EXPECT_TRUE(
      bogus.out.starts_with(R"({"error":{"code":"INVALID_ARGUMENT","message":"error: unexpected argument)"))
      << bogus.out;
  EXPECT_TRUE(bogus.out.ends_with(R"("},"ok":false,"schemaVersion":2})"
                                  "\n"));

  // Standard input is /dev/null, so nobody can answer the question; the command refuses and names
  // the option.
  const Ran asked = user.kelo({"timers", "rm", "t3"});
  EXPECT_EQ(asked.status, 2);
  EXPECT_EQ(asked.err, "Delete timer \"t3\"? Pass --yes to confirm.\n");
  EXPECT_EQ(server.connections, 1) << "nothing but the listing connected";
}

TEST(KeloFailures, WritingAndTheConnectionFailAsTextsWithExitOne) {
  User user;
  // Declared before the server, whose thread reads it through the reference; the server is then
  // destroyed and joined first.
  bool close_early = false;
  ScriptedServer server(user, [&](const std::string&) -> std::optional<std::string> {
    if (close_early) return std::nullopt;
    return ok_reply(R"({"content":"date,start\n","count":1})");
  });
  // /dev/full can be opened, but every write to it fails with ENOSPC, error 28.
  const Ran full = user.kelo({"entries", "export", "--out", "/dev/full"});
  EXPECT_EQ(full.status, 1);
  EXPECT_EQ(full.err, "/dev/full: No space left on device (os error 28)\n");

  const Ran to_stdout = user.kelo({"entries", "export"});
  EXPECT_EQ(to_stdout.out, "date,start\n");

  // Standard output that cannot take the text fails the run with the reason.
  const Ran stdout_full = user.finish(
      user.start("/bin/sh", {"-c", std::string("exec ") + KELO_PATH + " entries export >/dev/full"}));
  // The exec puts kelo in the shell's place, so this status is kelo's own.
  EXPECT_EQ(stdout_full.status, 1);
  EXPECT_EQ(stdout_full.err, "kelo: could not write the output: No space left on device (os error 28)\n");

  close_early = true;
  const Ran early = user.kelo({"status"});
  // Writing to or reading from a closed connection must end as an error kelo reports, not as a
  // death by SIGPIPE.
  EXPECT_EQ(early.signal, 0);
  EXPECT_EQ(early.status, 1);
  EXPECT_FALSE(early.err.empty());
}

// A stored text may hold an escape sequence (a window title, a label): text
// output shows it escaped, JSON output carries it as it is.
TEST(KeloOutput, ControlCharactersOfStoredTextsShowEscaped) {
  User user;
  // The raw string keeps the backslashes, so the escapes are JSON's and the characters come into
  // being when kelo parses the reply: ESC, and U+009B, the one-character form of ESC followed by
  // [.
  ScriptedServer server(user, [](const std::string&) {
    return ok_reply(R"({"entries":[{"id":"0190aaaa-bbbb-7ccc-8ddd-eeeeffff0001","startedAt":1788246000000,)"
                    R"("endedAt":1788249600000,"status":"pending","projectId":null,"categoryId":null,)"
                    R"("description":"\u001b[31mred\u001b[0m \u009b2J","billable":false,"source":"auto"}],)"
                    R"("names":{},"truncated":false})");
  });
  const Ran text = user.kelo({"entries", "list"});
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("\\x1b[31mred\\x1b[0m \\u009b2J"), std::string::npos) << text.out;
  // Also catches a raw ESC from anywhere else in the output.
  EXPECT_EQ(text.out.find('\x1b'), std::string::npos);
  const Ran json_out = user.kelo({"--json", "entries", "list"});
  EXPECT_NE(json_out.out.find(R"(\u001b[31mred)"), std::string::npos) << json_out.out;
}

TEST(KeloCompletions, BashSourcesTheScript) {
  User user;
  // The script comes out as it is in spite of --json; wrapped in JSON, bash could not source it.
  const Ran script = user.kelo({"--json", "completions", "bash"});
  ASSERT_EQ(script.status, 0);
  const std::string file = user.tmp.file("kelo.bash");
  // The temporary stream is closed at the end of the statement, so the file is complete before
  // bash reads it.
  std::ofstream(file) << script.out;
  // complete -p prints the registration back, and fails if sourcing the script did not register
  // kelo.
  const Ran sourced = user.finish(user.start("/bin/bash", {"-c", "source " + file + " && complete -p kelo"}));
  EXPECT_EQ(sourced.status, 0) << sourced.err;
  EXPECT_EQ(sourced.out, "complete -o bashdefault -o default -F _kelo kelo\n");
}

}  // namespace
