// Whole-program tests of hourlark's local command socket: a real hourlark
// process per test, run with HOME in a temporary directory, and a client that
// speaks the framing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "rpc/framing.h"
#include "rpc/protocol.h"
#include "rpc/socket_path.h"
#include "testing/temp_dir.h"
#include "util/sqlite.h"

// Starts real hourlark processes in throwaway home folders and drives them through their Unix
// socket, signals, files and exit status. Home works out where a process keeps its data, socket
// and settings; Program spawns the executable there and gathers its output; request, send_raw and
// call turn a JSON operation into a length-prefixed frame and the reply frame back into text or
// JSON. A usual test makes a Home, plants the files it needs, spawns a Program, waits in
// start_serving and only then sends requests. Home has to be declared before Program, so that the
// process is ended before its folder's owner is destroyed.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A file that cannot be opened reads as an empty string, so the tests can poll a log without first
// asking whether it exists.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Puts the body's length in front as four bytes, highest first. A body of 300 bytes (0x012C) gets
// the header 00 00 01 2C; each cast to char keeps just the low eight bits, so the shifts need no
// masks.
std::string frame(std::string_view body) {
  const auto n = static_cast<std::uint32_t>(body.size());
  std::string out = {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
                     static_cast<char>(n)};
  out += body;
  return out;
}

// The operation goes in as raw JSON, so it must already be a complete JSON value. For
// {"kind":"hello"} the body is {"protocolVersion":2,"operation":{"kind":"hello"}}, 50 bytes, and
// the frame 54.
std::string request(std::string_view operation, int version = 2) {
  return frame("{\"protocolVersion\":" + std::to_string(version) +
               ",\"operation\":" + std::string(operation) + "}");
}

// Where one test's hourlark keeps its files.
struct Home {
  // With `extra` the home is a subfolder of the temporary directory, which makes its path longer
  // and keeps the logs, written to the temporary directory itself, out of the home.
  explicit Home(const std::string& extra = "") : home(extra.empty() ? tmp.path() : tmp.path() / extra) {
    fs::create_directories(home);
  }
  std::string data_dir() const { return (home / ".local/share/hourlark").string(); }
  std::string socket_dir() const { return (home / ".cache/hourlark/cli").string(); }
  // The socket's name is computed from the data folder's path, so a test can find the socket
  // without asking the program.
  std::string socket_path() const { return socket_dir() + "/" + rpc::socket_name(data_dir()); }
  std::string settings_file() const { return (home / ".config/hourlark/settings.json").string(); }

  // Must stay above `home`: members are initialised in declaration order, and home's initialiser
  // reads tmp.path().
  testing_support::TempDir tmp;
  fs::path home;
};

// One hourlark process; killed at the end of the test if it still runs.
class Program {
 public:
  // Captured appends stdout and stderr to log files; Closed starts the process with descriptors 0,
  // 1 and 2 not open at all.
  enum class Streams { Captured, Closed };

  // Returns as soon as the process is spawned, not when it serves; start_serving does that wait.
  // Programs made from the same Home share both log files, so stdout_text and stderr_text also
  // hold what earlier ones wrote.
  Program(const Home& home, const std::string& exe = HOURLARK_PATH, Streams streams = Streams::Captured,
          std::vector<std::string> args = {})
      : stdout_path_(home.tmp.file("stdout.log")), stderr_path_(home.tmp.file("stderr.log")) {
    // The child sees only these two variables. Anything like XDG_DATA_HOME from the tester's own
    // session would lead it to folders other than the ones Home computes.
    std::vector<std::string> env = {"HOME=" + home.home.string(), "PATH=/usr/bin:/bin"};
    // These pointers lead into the strings of `env`, so they are taken after that vector is
    // complete, and it must outlive the spawn call. The list ends with a null pointer, as does
    // argv below.
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (streams == Streams::Closed) {
      // File actions run in the child before it executes the program; the test's own streams stay
      // open.
      for (int fd = 0; fd <= 2; ++fd) posix_spawn_file_actions_addclose(&actions, fd);
    } else {
      // O_APPEND lets a second program of the same Home add to the log instead of writing over the
      // first one's lines.
      posix_spawn_file_actions_addopen(&actions, 1, stdout_path_.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                       0600);
      posix_spawn_file_actions_addopen(&actions, 2, stderr_path_.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                       0600);
    }
    // posix_spawn takes pointers to non-const char but leaves the strings unchanged, so the cast
    // is harmless here.
    std::vector<char*> argv = {const_cast<char*>(exe.c_str())};
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // posix_spawn reports failure through its return value and then leaves the pid unspecified; -1
    // marks a process that never started, which the destructor skips.
    if (posix_spawn(&pid_, exe.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  // Signals the process only while it has not been reaped, since the kernel may give a reaped pid
  // to another process. SIGKILL allows no orderly shutdown, so a test that needs one must end the
  // program itself first. The waitpid leaves no zombie behind.
  ~Program() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  pid_t pid() const { return pid_; }
  // Polls without blocking. The call that first sees the end also reaps the process, and a second
  // waitpid for it would fail, so the status is kept and later calls answer from exited_.
  bool running() {
    if (exited_) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      exited_ = true;
      status_ = status;
    }
    return !exited_;
  }
  // The exit status once the process has ended within `limit`.
  std::optional<int> wait_exit(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (running() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(10ms);
    // Asks once more after the loop, so a process that ended during the last sleep still counts as
    // ended.
    if (running()) return std::nullopt;
    // Follows the shell's convention: an exit code is returned as it is, a death by signal as 128
    // plus its number, so SIGKILL (9) gives 137. A test expecting 0 therefore also rules out an
    // end by signal.
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
  }
  std::string stdout_text() const { return read_file(stdout_path_); }
  std::string stderr_text() const { return read_file(stderr_path_); }

 private:
  std::string stdout_path_;
  std::string stderr_path_;
  pid_t pid_ = -1;
  bool exited_ = false;
  // The raw waitpid status; it means something only once exited_ is true.
  int status_ = 0;
};

// The caller owns the returned descriptor; -1 means that no one accepts connections at the path.
// SOCK_CLOEXEC keeps programs spawned later from inheriting the connection and holding it open.
int connect_to(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // The address was zeroed above and its last byte is never copied to, so the path stays
  // null-terminated.
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Sends the raw bytes and answers the reply body; none when the connection
// ended without a reply.
std::optional<std::string> send_raw(const std::string& path, const std::string& bytes) {
  const int fd = connect_to(path);
  if (fd < 0) return std::nullopt;
  (void)rpc::write_all(fd, bytes.data(), bytes.size());
  // The result of the write is ignored: whether a whole reply frame arrives decides what the
  // caller gets.
  auto reply = rpc::read_frame(fd, rpc::kMaxReplyBytes);
  close(fd);
  if (!reply) return std::nullopt;
  return *reply;
}

// For requests that must be answered with JSON: a missing or unparsable reply fails the test, and
// the value is then null. Tests that expect no reply, or compare its exact bytes, use send_raw
// instead.
json::Value call(const Home& home, std::string_view operation) {
  auto reply = send_raw(home.socket_path(), request(operation));
  EXPECT_TRUE(reply);
  auto v = json::parse_text(reply.value_or("null"));
  EXPECT_TRUE(v) << *reply;
  return v.value_or(json::Value());
}

// Tests the condition before the clock, so it runs at least once. The clock is read only between
// calls, so a slow condition can carry the wait past `limit`.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit = 15s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

// Makes a full round trip on a new connection, because a socket file can exist with no one
// listening. Failure is just false and records nothing in the test, so it can be polled.
bool answers(const Home& home) {
  auto r = send_raw(home.socket_path(), request(R"({"kind":"hello"})"));
  return r && r->find("\"ok\":true") != std::string::npos;
}

// Waits until the program serves its socket.
void start_serving(const Home& home, Program& program) {
  // Has to come before running(): a failed spawn leaves the pid at -1, which waitpid would take to
  // mean any child.
  ASSERT_GT(program.pid(), 0);
  // Also stops when the process has ended, so a failed start shows at once with its stderr instead
  // of after the full 15 seconds.
  ASSERT_TRUE(wait_until([&] { return answers(home) || !program.running(); }));
  ASSERT_TRUE(program.running()) << program.stderr_text();
}

const std::string kInvalid(rpc::kInvalidRequestReply);

TEST(HourlarkSocket, HelloAndProtocolCheck) {
  Home home;
  Program program(home);
  start_serving(home, program);
  auto hello = call(home, R"({"kind":"hello"})");
  EXPECT_EQ(hello["ok"], true);
  EXPECT_EQ(hello["data"]["appVersion"], "0.9.12");
  EXPECT_EQ(hello["data"]["running"], true);
  // The expected path is resolved too, so a symbolic link on the way to the temporary directory
  // makes no difference.
  EXPECT_EQ(hello["data"]["dataDir"], fs::weakly_canonical(home.data_dir()).string());

  // Compares the whole text, so the order of the keys and the wording of the message are fixed as
  // well.
  auto old = send_raw(home.socket_path(), request(R"({"kind":"hello"})", 1));
  EXPECT_EQ(old,
            R"({"schemaVersion":2,"ok":false,"error":{"code":"INCOMPATIBLE","message":"This Hourlark )"
            R"((0.9.12) speaks kelo protocol 2, not 1. Restart or update the app so it matches kelo."}})");

  // lstat does not follow links, so a link that leads to a socket would fail the S_ISSOCK check.
  struct stat st {};
  ASSERT_EQ(lstat(home.socket_path().c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(stat(home.data_dir().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // The -wal and -shm files are SQLite's companions of a database open in WAL mode; they are
  // checked while the program runs because a clean last close removes them.
  for (const char* name : {"/app.lock", "/activity.db", "/activity.db-wal", "/activity.db-shm"}) {
    ASSERT_EQ(stat((home.data_dir() + name).c_str(), &st), 0) << name;
    EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
  }
}

// Started with its standard streams closed, the program puts /dev/null in
// their place, so no socket or database file can take their numbers.
TEST(HourlarkStart, ClosedStandardStreamsAreReopenedOnDevNull) {
  Home home;
  Program program(home, HOURLARK_PATH, Program::Streams::Closed);
  start_serving(home, program);
  // Each /proc/<pid>/fd/N is a link to what the descriptor has open. For one still closed
  // read_symlink returns an empty path, which fails the comparison too.
  for (int fd = 0; fd <= 2; ++fd) {
    std::error_code ec;
    EXPECT_EQ(fs::read_symlink(fmt::format("/proc/{}/fd/{}", program.pid(), fd), ec), "/dev/null") << fd;
  }
}

TEST(HourlarkSocket, UnreadableRequestsGetTheFixedReply) {
  Home home;
  Program program(home);
  start_serving(home, program);
  // In order: a length of zero; a length of 0x00100001, one byte more than 1 MiB, with no body
  // after it; a repeated key; a fraction where a whole number belongs; an unknown kind. The
  // explicit size 4 keeps the zero bytes, at which a plain C string would end.
  const std::string cases[] = {
      std::string("\0\0\0\0", 4),
      std::string("\x00\x10\x00\x01", 4),
      frame(R"({"protocolVersion":2,"protocolVersion":2,"operation":{"kind":"hello"}})"),
      request(R"({"kind":"trackIdle","minutes":30.0})"),
      request(R"({"kind":"launch"})"),
  };
  for (const auto& bytes : cases) EXPECT_EQ(send_raw(home.socket_path(), bytes), kInvalid);
  EXPECT_EQ(kInvalid.size(), 106u);
  EXPECT_TRUE(program.running());
}

// Peers that connect and say nothing, or trickle their request, wait for
// their own deadline without holding up anyone else: another peer's request
// is answered while all of them are still unanswered.
TEST(HourlarkSocket, IdlePeersDoNotDelayOtherRequests) {
  Home home;
  Program program(home);
  start_serving(home, program);
  std::vector<int> idle;
  // These 80 send nothing at all; the eight below send a beginning, which makes 88 peers waiting
  // at once.
  for (int i = 0; i < 80; ++i) idle.push_back(connect_to(home.socket_path()));
  for (int i = 0; i < 8; ++i) {
    idle.push_back(connect_to(home.socket_path()));
    // Sends 1 to 8 bytes of the frame: at i = 0 to 2 a piece of the length header, at i = 3 the
    // whole header without a body, and from i = 4 on the header with one to four bytes of the
    // body.
    const std::string part = request(R"({"kind":"hello"})").substr(0, 1 + i);
    (void)rpc::write_all(idle.back(), part.data(), part.size());
  }
  EXPECT_TRUE(answers(home));
  for (int fd : idle) {
    ASSERT_GE(fd, 0);
    char byte;
    // With MSG_DONTWAIT, -1 means that the connection is open with nothing to read. A reply would
    // give 1 and a closed connection 0, so both would fail.
    EXPECT_EQ(recv(fd, &byte, 1, MSG_DONTWAIT), -1) << "an idle peer was answered before the others";
    close(fd);
  }
  EXPECT_TRUE(answers(home));
}

// A socket that cannot be opened safely is reported once; the program runs on
// without it and leaves what it found alone.
TEST(HourlarkSocket, UnsafePlacesAreRefused) {
  // `prepare` plants the obstacle before the program starts; `line` gives the reason the program
  // must then print.
  struct Case {
    const char* name;
    std::function<void(const Home&)> prepare;
    std::function<std::string(const Home&)> line;
  };
  const Case cases[] = {
      {"open directory",
       [](const Home& h) {
         fs::create_directories(h.socket_dir());
         // Sets the exact mode, which create_directories leaves to the umask.
         chmod(h.socket_dir().c_str(), 0755);
       },
       [](const Home& h) { return h.socket_dir() + " must be a real, user-owned directory with mode 0700"; }},
      {"regular file",
       [](const Home& h) {
         fs::create_directories(h.socket_dir());
         // The folder itself is acceptable here, so the regular file at the socket's path is what
         // gets refused.
         chmod(h.socket_dir().c_str(), 0700);
         std::ofstream(h.socket_path()) << "mine";
       },
       [](const Home&) { return std::string("refusing to replace a non-socket IPC path"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Home home;
    c.prepare(home);
    Program program(home);
    const std::string expected = "kelo endpoint unavailable: " + c.line(home) + "\n";
    ASSERT_TRUE(wait_until([&] { return !program.stderr_text().empty(); }));
    EXPECT_EQ(program.stderr_text(), expected);
    // Leaves a program that would exit after its report the time to do so, before running() is
    // asked.
    std::this_thread::sleep_for(200ms);
    EXPECT_TRUE(program.running());
    struct stat st {};
    ASSERT_EQ(lstat(home.socket_dir().c_str(), &st), 0);
    if (std::string(c.name) == "open directory") {
      EXPECT_EQ(st.st_mode & 0777, 0755u);
    } else {
      EXPECT_EQ(read_file(home.socket_path()), "mine");
    }
    kill(program.pid(), SIGTERM);
    // Without its socket the program still handles SIGTERM and ends with success.
    EXPECT_EQ(program.wait_exit(5s), 0);
  }
}

TEST(HourlarkSocket, TooLongSocketPathIsRefusedBeforeAnythingIsCreated) {
  Home home(std::string(40, 'h'));
  // The temporary directory's length depends on the machine, so the test first makes sure that 40
  // more bytes are enough to pass the limit.
  ASSERT_GT(home.socket_path().size(), rpc::kMaxSocketPathBytes);
  Program program(home);
  ASSERT_TRUE(wait_until([&] { return !program.stderr_text().empty(); }));
  EXPECT_EQ(
      program.stderr_text(),
      fmt::format("kelo endpoint unavailable: the socket path {} is {} bytes, longer than the 107 a Unix "
                  "socket takes; set XDG_RUNTIME_DIR to a shorter folder\n",
                  home.socket_path(), home.socket_path().size()));
  EXPECT_FALSE(fs::exists(home.home / ".cache/hourlark"));
  EXPECT_TRUE(program.running());
}

// Linux's sun_path takes 107 bytes: a home of 60 bytes keeps its socket in
// the home's cache folder.
TEST(HourlarkSocket, ASixtyByteHomeServes) {
  testing_support::TempDir probe;
  // Measures a sample temporary path, plus one for the slash. If that path has 20 bytes, base is
  // 21 and the folder name gets 39 letters: 20 + 1 + 39 = 60. This counts on Home's own temporary
  // path being equally long, which the assertion on the finished path confirms.
  const std::size_t base = probe.path().string().size() + 1;
  ASSERT_LT(base, 60u);
  Home home(std::string(60 - base, 'h'));
  ASSERT_EQ(home.home.string().size(), 60u);
  Program program(home);
  start_serving(home, program);
}

TEST(HourlarkSocket, StaleSocketOfAKilledProgramIsReplaced) {
  Home home;
  {
    Program first(home);
    start_serving(home, first);
    // SIGKILL gives the program no chance to remove its socket file.
    kill(first.pid(), SIGKILL);
    first.wait_exit(5s);
  }
  // The file is still there, yet no one answers on it: together the two checks show that the
  // socket is stale before the second program starts.
  ASSERT_TRUE(fs::exists(fs::symlink_status(home.socket_path())));
  ASSERT_FALSE(answers(home));
  Program second(home);
  start_serving(home, second);
  // The log is shared, so this shows that neither program complained; replacing a stale socket is
  // not reported.
  EXPECT_EQ(second.stderr_text(), "");
}

TEST(HourlarkSocket, PeerOfAnotherUserIsClosedWithoutReply) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run a client as another user";
  Home home;
  Program program(home);
  start_serving(home, program);
  // Let the other user reach the socket at all: the program checked the
  // directory at its start, the peer check must still turn them away.
  for (fs::path p = home.socket_dir(); p != home.tmp.path().parent_path(); p = p.parent_path())
    chmod(p.c_str(), 0711);
  // Together with the folders opened to 0711 above, this lets file permissions pass the other
  // user. It has to follow start_serving, since a folder with a wrong mode is refused at the
  // start.
  chmod(home.socket_path().c_str(), 0666);
  // The build folder may be closed to the other user, so the client is copied to a place that user
  // can now reach.
  const fs::path probe = home.tmp.path() / "rpc_probe";
  fs::copy_file(RPC_PROBE_PATH, probe);
  chmod(probe.c_str(), 0755);
  const std::string command =
      std::string("echo '{\"protocolVersion\":2,\"operation\":{\"kind\":\"hello\"}}' | ") +
      "setpriv --reuid=65534 --regid=65534 --clear-groups " + probe.string() + " '" + home.socket_path() +
      "'";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3) << "the other user must get no reply";
  // The refusal concerns that one peer: the test's own user is still served.
  EXPECT_TRUE(answers(home));
  EXPECT_EQ(program.stderr_text(), "");
}

TEST(HourlarkSocket, ReferencesAndChecksThroughTheSocket) {
  Home home;
  Program program(home);
  start_serving(home, program);
  auto acme = call(home, R"({"kind":"projectCreate","project":{"name":"Acme","color":"#112233"}})");
  auto labs = call(home, R"({"kind":"projectCreate","project":{"name":"Acme Labs","color":"#112233"}})");
  const std::string acme_id = acme["data"]["id"].get<std::string>();
  const std::string labs_id = labs["data"]["id"].get<std::string>();
  auto show = [&](const std::string& ref) {
    return call(home, R"({"kind":"projectShow","project":")" + ref +
                          R"(","rangeStart":0,"rangeEnd":1,"monthStart":0})");
  };
  // "ac" begins both names, so the reply lists both candidates with their ids. "acme" below also
  // begins both, but it equals one name apart from case, and that project is chosen.
  EXPECT_EQ(
      json::dump(show("ac")["error"]),
      "{\"code\":\"AMBIGUOUS\",\"message\":\"\\\"ac\\\" matches more than one project; be more specific\","
      "\"candidates\":[\"Acme (" +
          acme_id + ")\",\"Acme Labs (" + labs_id + ")\"]}");
  EXPECT_EQ(show("acme")["data"]["project"]["id"], acme_id);
  EXPECT_EQ(call(home, R"({"kind":"entryShow","entry":"abcd1234"})")["error"]["code"], "NOT_FOUND");

  EXPECT_EQ(call(home, R"({"kind":"trackIdle","minutes":0})")["error"]["message"],
            "the idle threshold must be 1 to 1440 minutes");
  EXPECT_EQ(call(home, R"({"kind":"entriesList","filter":{},"limit":0})")["error"]["message"],
            "--limit must be 1 to 5000");
  ASSERT_EQ(call(home, R"({"kind":"settingsSet","key":"theme","value":"light"})")["ok"], true);
  // Taken after a successful change, so the file exists; the refused change below must leave it
  // the same byte for byte.
  const std::string settings = read_file(home.settings_file());
  ASSERT_FALSE(settings.empty());
  auto refused = call(home, R"({"kind":"settingsSet","key":"nope","value":1})");
  EXPECT_EQ(refused["error"]["code"], "INVALID_ARGUMENT");
  EXPECT_EQ(refused["error"]["message"], "unknown setting nope");
  EXPECT_EQ(read_file(home.settings_file()), settings);
}

TEST(HourlarkSocket, AppQuitRepliesThenExitsAndFreesTheLock) {
  Home home;
  Program program(home);
  start_serving(home, program);
  const auto asked = std::chrono::steady_clock::now();
  EXPECT_EQ(send_raw(home.socket_path(), request(R"({"kind":"appQuit"})")),
            R"({"schemaVersion":2,"ok":true,"data":{}})");
  EXPECT_EQ(program.wait_exit(5s), 0);
  // The lower bound shows that the exit follows the reply after a short delay rather than coming
  // together with it.
  EXPECT_GE(std::chrono::steady_clock::now() - asked, 190ms);
  // Opened without O_CREAT: the lock file must still exist after the exit, only no longer locked.
  const int fd = open((home.data_dir() + "/app.lock").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // LOCK_NB makes this fail at once if any process still held the lock.
  EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  close(fd);
}

TEST(HourlarkSocket, SignalsEndTheProgramWithSuccess) {
  for (int sig : {SIGTERM, SIGINT}) {
    Home home;
    Program program(home);
    start_serving(home, program);
    kill(program.pid(), sig);
    EXPECT_EQ(program.wait_exit(5s), 0) << sig;
  }
}

TEST(HourlarkStart, WaitsForTheLockWithoutTouchingTheDatabase) {
  Home home;
  fs::create_directories(home.data_dir());
  // O_CLOEXEC matters here: a flock belongs to the open file, so a copy inherited by the spawned
  // program would keep the lock held after the test closes its own.
  const int fd = open((home.data_dir() + "/app.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  Program waiting(home);
  // That something does not happen can only be checked after a fixed wait; the program has this
  // second in which it might wrongly go ahead.
  std::this_thread::sleep_for(1s);
  EXPECT_TRUE(waiting.running());
  EXPECT_FALSE(fs::exists(home.data_dir() + "/activity.db"));
  EXPECT_FALSE(answers(home));
  // Closing the only descriptor releases the lock, and the same waiting process must then start
  // without being launched again.
  close(fd);
  start_serving(home, waiting);
  EXPECT_TRUE(fs::exists(home.data_dir() + "/activity.db"));
}

// A second launch hands over to the running program and ends at once, with
// or without "--background"; the first keeps its socket and serves on.
TEST(HourlarkStart, SecondLaunchHandsOverAndEnds) {
  Home home;
  Program first(home);
  start_serving(home, first);
  // Remembers the socket's inode: a socket removed and bound again would normally show a different
  // one, even at the same path.
  struct stat before {};
  ASSERT_EQ(stat(home.socket_path().c_str(), &before), 0);
  for (const auto& args : {std::vector<std::string>{}, std::vector<std::string>{"--background"}}) {
    Program second(home, HOURLARK_PATH, Program::Streams::Captured, args);
    // A bound for a busy test machine; the hand-over's speed is measured by
    // the start-up benchmark, not here.
    EXPECT_EQ(second.wait_exit(20s), 0) << second.stderr_text();
    struct stat during {};
    ASSERT_EQ(stat(home.socket_path().c_str(), &during), 0);
    EXPECT_EQ(during.st_ino, before.st_ino);  // the first one's socket, untouched
    EXPECT_TRUE(answers(home));
  }
  EXPECT_TRUE(first.running());
}

// SIGTERM while many requests are on their way: the program ends with
// success, and a change is in the database exactly when its reply was sent.
TEST(HourlarkSocket, SignalDuringRequestsAnswersEveryCommittedOne) {
  Home home;
  constexpr int kClients = 32;
  // Sized in advance, so each thread writes to its own element and no lock is needed; the elements
  // are read only after the joins.
  std::vector<std::optional<std::string>> replies(kClients);
  {
    Program program(home);
    start_serving(home, program);
    std::vector<int> fds;
    // All the connections exist before the signal is sent, so the race is about the requests and
    // not about connecting.
    for (int i = 0; i < kClients; ++i) fds.push_back(connect_to(home.socket_path()));
    std::vector<std::thread> clients;
    for (int i = 0; i < kClients; ++i) {
      // Captures i by value, because the loop changes it while the threads run.
      clients.emplace_back([&, i] {
        const std::string bytes = request(fmt::format(R"({{"kind":"timerCreate","label":"client {}"}})", i));
        (void)rpc::write_all(fds[i], bytes.data(), bytes.size());
        auto body = rpc::read_frame(fds[i], rpc::kMaxReplyBytes);
        if (body) replies[i] = *body;
        close(fds[i]);
      });
    }
    // Sent while the threads are writing, so how many clients get a reply differs from run to run.
    // The checks below therefore compare reply and database client by client and expect no fixed
    // number.
    kill(program.pid(), SIGTERM);
    for (auto& t : clients) t.join();
    EXPECT_EQ(program.wait_exit(5s), 0) << program.stderr_text();
  }
  // A new program on the same home reads back what the first one really stored.
  Program again(home);
  start_serving(home, again);
  const std::string timers = json::dump(call(home, R"({"kind":"timersList"})")["data"]);
  for (int i = 0; i < kClients; ++i) {
    // The quotes belong to the search text: without them "client 1" would also be found in "client
    // 10".
    const bool stored = timers.find(fmt::format("\"client {}\"", i)) != std::string::npos;
    EXPECT_EQ(replies[i].has_value(), stored) << i << " " << replies[i].value_or("no reply");
    if (replies[i]) {
      EXPECT_NE(replies[i]->find("\"ok\":true"), std::string::npos) << *replies[i];
    }
  }
}

TEST(HourlarkStart, LinksKeloButKeepsAFileOfTheUser) {
  Home home;
  const fs::path bundle = home.tmp.path() / "bundle";
  fs::create_directories(bundle);
  // The program runs from a copy with its own `kelo` beside it, and the link is expected to lead
  // to that neighbour.
  fs::copy_file(HOURLARK_PATH, bundle / "hourlark");
  std::ofstream(bundle / "kelo") << "#!/bin/sh\n";
  {
    Program program(home, (bundle / "hourlark").string());
    start_serving(home, program);
    EXPECT_EQ(fs::read_symlink(home.home / ".local/bin/kelo"), bundle / "kelo");
  }
  // The link has to go first: opening the path for writing would follow it and overwrite the
  // bundle's kelo instead of creating the user's file.
  fs::remove(home.home / ".local/bin/kelo");
  std::ofstream(home.home / ".local/bin/kelo") << "user's own";
  Program program(home, (bundle / "hourlark").string());
  start_serving(home, program);
  EXPECT_EQ(read_file((home.home / ".local/bin/kelo").string()), "user's own");
  EXPECT_NE(program.stderr_text().find("could not update ~/.local/bin/kelo: "), std::string::npos);
}

// Asking for help or the version, or a mistyped option, starts nothing and
// creates nothing in the home folder.
TEST(HourlarkStart, HelpVersionAndUnknownOptionsAnswerAndStartNothing) {
  struct Case {
    std::vector<std::string> args;
    int exit;
    std::string out, err;
  } cases[] = {
      {{"--help"}, 0, "Usage: hourlark [--background]\n", ""},
      {{"-h", "--background"}, 0, "Usage: hourlark [--background]\n", ""},
      {{"--version"}, 0, "hourlark " + std::string(rpc::kAppVersion) + "\n", ""},
      {{"--frobnicate"}, 2, "", "hourlark: unknown option '--frobnicate'\n"},
      {{"--background", "-x"}, 2, "", "hourlark: unknown option '-x'\n"},
  };
  for (const auto& c : cases) {
    // The subfolder keeps stdout.log and stderr.log outside the home, so the emptiness check below
    // sees only what the program created.
    Home home("home");
    Program program(home, HOURLARK_PATH, Program::Streams::Captured, c.args);
    ASSERT_GT(program.pid(), 0);
    EXPECT_EQ(program.wait_exit(30s), c.exit) << c.args[0];
    // Compares the beginning only, so more text may follow the expected line.
    EXPECT_TRUE(program.stdout_text().starts_with(c.out)) << program.stdout_text();
    EXPECT_TRUE(program.stderr_text().starts_with(c.err)) << program.stderr_text();
    // Every text starts with an empty one, so the two checks above say nothing about a stream
    // expected to be silent; this one requires stdout to be empty exactly when no output is
    // expected.
    EXPECT_EQ(c.out.empty(), program.stdout_text().empty()) << c.args[0];
    EXPECT_TRUE(fs::is_empty(home.home)) << c.args[0] << ": something was created in the home folder";
  }
}

// Thousands of silent peers never keep a request waiting: past the limit the
// oldest of them are closed to make room.
TEST(HourlarkSocket, ThousandsOfIdlePeersNeverKeepARequestWaiting) {
  constexpr int kIdle = 4200;
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
  // The 256 leave room for the descriptors needed besides the idle connections.
  if (limit.rlim_max < kIdle + 256) GTEST_SKIP() << "the descriptor limit is below " << kIdle + 256;
  limit.rlim_cur = limit.rlim_max;
  // Done before the spawn because a child inherits the limits, so the program gets the raised one
  // too.
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);

  Home home;
  Program program(home);
  start_serving(home, program);
  std::vector<int> idle;
  for (int i = 0; i < kIdle; ++i) {
    idle.push_back(connect_to(home.socket_path()));
    ASSERT_GE(idle.back(), 0) << i;
  }
  // Answered well before any idle peer's 30 s deadline: a wait that long
  // would have answered the oldest idle peers with the fixed reply instead.
  const int fd = connect_to(home.socket_path());
  ASSERT_GE(fd, 0);
  // Ends the read after 20 s without data, so a request held up until the idle peers' deadline
  // fails here.
  timeval patience{20, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
  const std::string hello = request(R"({"kind":"hello"})");
  ASSERT_TRUE(rpc::write_all(fd, hello.data(), hello.size()));
  auto reply = rpc::read_frame(fd, rpc::kMaxReplyBytes);
  close(fd);
  ASSERT_TRUE(reply);
  EXPECT_NE(reply->find("\"ok\":true"), std::string::npos) << *reply;
  // The oldest idle peer was closed without a reply; the newest still waits.
  char byte;
  // Waits for the connection to end: 0 is a close without data, whereas a reply would give 1.
  EXPECT_EQ(recv(idle.front(), &byte, 1, 0), 0);
  EXPECT_EQ(recv(idle.back(), &byte, 1, MSG_DONTWAIT), -1);
  for (int fd_idle : idle) close(fd_idle);
  EXPECT_TRUE(answers(home));
}

// Also runs SQLite's integrity check on the file. Failure gives -1, which no real count can equal.
std::int64_t count_rows(const fs::path& db, const char* table) {
  auto conn = db::Connection::open(db.string(), db::Connection::Mode::ReadOnly);
  EXPECT_TRUE(conn);
  if (!conn) return -1;
  EXPECT_EQ(conn->query_value<std::string>("PRAGMA integrity_check;").value_or("failed"), "ok");
  return conn->query_value<std::int64_t>(fmt::format("SELECT count(*) FROM {};", table)).value_or(-1);
}

TEST(HourlarkPlaces, FirstStartMovesTheEarlierDataFolderAndTheNextFindsNothing) {
  Home home;
  const fs::path legacy = home.home / "Library/Application Support/com.tamblewick.hourlark";
  {
    Program first(home);
    start_serving(home, first);
    for (const char* name : {"Acme", "Birch", "Cedar"})
      ASSERT_EQ(
          call(home, fmt::format(R"({{"kind":"projectCreate","project":{{"name":"{}","color":"#112233"}}}})",
                                 name))["ok"],
          true);
    // Ends the program in an orderly way, so that nothing has the database open when its folder is
    // renamed.
    call(home, R"({"kind":"appQuit"})");
    ASSERT_EQ(first.wait_exit(15s), 0);
  }
  // The home as an earlier version left it: the data only at the old place.
  fs::create_directories(legacy.parent_path());
  // Moves the whole folder, so the new place is missing when the second program starts.
  fs::rename(home.data_dir(), legacy);
  const std::int64_t projects = count_rows(legacy / "activity.db", "projects");
  ASSERT_EQ(projects, 3);

  {
    Program second(home);
    start_serving(home, second);
    // The exact text also shows that the first program wrote nothing, since its log is the same
    // file.
    EXPECT_EQ(second.stderr_text(),
              "hourlark: moved your data from " + legacy.string() + " to " + home.data_dir() + "\n");
    EXPECT_FALSE(fs::exists(legacy));
    auto paths = call(home, R"({"kind":"paths"})")["data"];
    EXPECT_EQ(paths["dataDir"], home.data_dir());
    EXPECT_EQ(paths["databaseFile"], home.data_dir() + "/activity.db");
    EXPECT_EQ(paths["configFile"], (home.home / ".config/hourlark/settings.json").string());
    call(home, R"({"kind":"appQuit"})");
    ASSERT_EQ(second.wait_exit(15s), 0);
  }
  EXPECT_EQ(count_rows(fs::path(home.data_dir()) / "activity.db", "projects"), projects);

  // The programs of one home share their log: it tells of one move only.
  Program third(home);
  start_serving(home, third);
  const std::string log = third.stderr_text();
  // The first and the last "moved" are at the same position only if there is no second one. The
  // second program's line is in this log too, so that one is the single match.
  EXPECT_EQ(log.find("moved"), log.rfind("moved")) << log;
}

TEST(HourlarkPlaces, UnsafeDataFolderIsRefusedWithItsReason) {
  struct Case {
    const char* name;
    bool needs_root;
    // Runs before the program starts and returns the middle part of the expected message.
    std::function<std::string(const Home&)> plant;  // answers the reason
  } cases[] = {
      {"link to a folder everyone can write", false,
       [](const Home& home) {
         const fs::path shared = home.tmp.path() / "shared";
         fs::create_directories(shared);
         EXPECT_EQ(chmod(shared.c_str(), 0777), 0);
         fs::create_directories(fs::path(home.data_dir()).parent_path());
         fs::create_directory_symlink(shared, home.data_dir());
         // The message names the folder the link leads to, so the expected path is resolved in the
         // same way.
         return "it is a link to " + fs::canonical(shared).string() +
                ", and others can write to it (mode 0777)";
       }},
      {"folder of another user", true,
       [](const Home& home) {
         fs::create_directories(home.data_dir());
         EXPECT_EQ(chown(home.data_dir().c_str(), 65534, 65534), 0);
         EXPECT_EQ(chmod(home.data_dir().c_str(), 0777), 0);
         return std::string("it belongs to another user (uid 65534)");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Skips just this case, where GTEST_SKIP would end the whole test; chown to another user needs
    // root.
    if (c.needs_root && geteuid() != 0) continue;
    Home home;
    const std::string reason = c.plant(home);
    Program program(home);
    // An unusable data folder ends the program with 1, unlike an unusable socket folder, without
    // which it keeps running.
    EXPECT_EQ(program.wait_exit(15s), 1);
    EXPECT_EQ(program.stderr_text(), "hourlark: The data folder " + home.data_dir() +
                                         " is not safe to use: " + reason +
                                         ". It must be a folder of your own that no one else can "
                                         "write to.\n");
    // In the link case these paths lead through the link, so they show that nothing was written to
    // the shared folder either.
    EXPECT_FALSE(fs::exists(home.data_dir() + "/activity.db"));
    EXPECT_FALSE(fs::exists(home.data_dir() + "/app.lock"));
  }
}

TEST(HourlarkPlaces, TemporaryOfAKilledSettingsSaveIsRemovedAtStart) {
  Home home;
  const fs::path config = fs::path(home.settings_file()).parent_path();
  fs::create_directories(config);
  // Half a JSON object under a temporary name derived from settings.json, as an interrupted save
  // would leave it.
  std::ofstream(config / ".settings.json.Xy12Ab.tmp") << R"({"theme":)";
  // Shares only the .tmp ending, so a cleanup that went by the ending alone would delete it and
  // fail the last check.
  std::ofstream(config / "notes.tmp") << "the user's";
  Program program(home);
  start_serving(home, program);
  EXPECT_FALSE(fs::exists(config / ".settings.json.Xy12Ab.tmp"));
  EXPECT_TRUE(fs::exists(config / "notes.tmp"));
}

}  // namespace
