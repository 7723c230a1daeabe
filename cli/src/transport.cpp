/*
 * Decides where an operation runs and does the waiting around a start or a quit. call tries the
 * socket first; if nothing answers and the operation can do without the desktop program, it
 * alternates between taking app.lock, to run offline, and connecting again until one succeeds or
 * the time is up. The socket and app.lock together tell the state of the other side:
 * wait_for_socket watches the first, quit_and_wait needs the first silent and the second free.
 * Waiting loops share the 100 ms step and a NoticedWait that speaks up once.
 */
#include "transport.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <thread>

#include <fmt/format.h>

#include "offline_store.h"
#include "rpc/framing.h"
#include "rpc/protocol.h"
#include "socket_client.h"
#include "util/json_decode.h"

namespace client {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kNotAnswering = "Hourlark did not start answering in time";

kelo::Response failure(const char* code, std::string message) {
  return kelo::Response::from_error(kelo::ApiError::make(code, std::move(message)));
}

// Folds a failure to talk to the program into a failed Response, so callers of call have one kind
// of result to look at.
kelo::Response from_exchange(util::Result<kelo::Response, std::string> r) {
  if (!r) return kelo::Response::failed(std::move(r).error());
  return std::move(*r);
}

// nanosleep sleeps on after a signal for whatever is left.
void pause_step() { std::this_thread::sleep_for(kPollStep); }

void tell(const char* line) {
  std::fputs(line, stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

// A wait that says once what it waits for, when it lasts long enough to be
// noticed.
class NoticedWait {
 public:
  // Keeps the pointer without copying the text, so what must outlive the wait; the callers pass
  // string literals.
  explicit NoticedWait(const char* what) : what_(what), since_(Clock::now()) {}
  void tick() {
    // Called on each polling step; a wait that ends after 1.5 s prints nothing, and one of 20 s
    // prints a single line.
    if (told_ || Clock::now() - since_ < kWaitNoticeAfter) return;
    told_ = true;
    tell(what_);
  }

 private:
  const char* what_;
  Clock::time_point since_;
  bool told_ = false;
};

// Operations that only read; a reply to them that is late is given up.
bool only_reads(std::string_view kind) {
  // An operation missing from this list is treated as a change and waited for without limit, so a
  // new reading operation has to be added here to be given up when late.
  static constexpr std::string_view kReads[] = {
      "hello",      "status",         "timersList",   "entriesList", "entryShow",
      "report",     "entriesExport",  "projectsList", "projectShow", "clientsList",
      "clientShow", "categoriesList", "settingsGet",  "paths"};
  return std::find(std::begin(kReads), std::end(kReads), kind) != std::end(kReads);
}

ReplyPolicy reply_policy(const rpc::Operation& operation) {
  ReplyPolicy policy;
  if (only_reads(rpc::kind_name(operation))) return policy;
  policy.wait = ReplyWait::kUntilAnswered;
  policy.still_waiting = [] {
    tell(
        "Hourlark is still carrying out the change; waiting for its answer (Ctrl-C stops waiting, not the "
        "change).");
  };
  return policy;
}

// Why a launched program ended early, when it has ended with a failure.
std::optional<std::string> early_end(pid_t child) {
  int status = 0;
  // WNOHANG returns 0 while the child still runs and -1 when there is nothing to collect; both
  // mean no news. A child that has ended is collected by this call, so its status can be seen
  // once.
  const pid_t r = ::waitpid(child, &status, WNOHANG);
  if (r != child) return std::nullopt;
  // An exit with status 0 is no failure, so the caller goes on waiting for the socket.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return std::nullopt;
  if (WIFSIGNALED(status)) return fmt::format("Hourlark ended at start (signal {})", WTERMSIG(status));
  return fmt::format("Hourlark ended at start (exit status {})", WEXITSTATUS(status));
}

}  // namespace

util::Result<std::variant<AppLock, HeldElsewhere>, std::string> try_lock_app(const std::string& data_dir) {
  const std::string path = data_dir + "/app.lock";
  util::Fd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  if (!fd) return std::unexpected(rpc::os_error_text(errno));
  // Read before the move, which hands the descriptor to lock; from there each return path other
  // than success closes it again.
  const int raw = fd.get();
  AppLock lock(std::move(fd));
  if (::flock(raw, LOCK_EX | LOCK_NB) == 0) return std::variant<AppLock, HeldElsewhere>(std::move(lock));
  // Saved at once, since later calls, the close in lock's destructor among them, may change errno.
  const int err = errno;
  if (err == EWOULDBLOCK) return std::variant<AppLock, HeldElsewhere>(HeldElsewhere{});
  return std::unexpected(rpc::os_error_text(err));
}

kelo::Response call(const ClientPaths& paths, const rpc::Operation& operation) {
  const std::string body = rpc::write_request(rpc::Request{rpc::kProtocolVersion, operation});
  const ReplyPolicy policy = reply_policy(operation);
  // Once connected, the outcome of the exchange is final. Falling back to an offline run after a
  // broken exchange could carry out a change twice.
  if (auto conn = connect(paths.socket_path)) return from_exchange(exchange(std::move(*conn), body, policy));
  // Tested before the database, so these operations get the same answer whether or not there is
  // any data.
  if (rpc::needs_running_app(operation))
    return failure(kelo::code::kAppNotRunning, std::string(rpc::kAppNotRunningMessage));
  // Must come before try_lock_app, which creates app.lock and would leave a file behind where
  // there is no data.
  if (!has_database(paths.data_dir)) return failure(kelo::code::kNoData, no_data_message());

  // The lock is held by a starting desktop program or by another kelo running
  // offline. Either the socket starts answering, or the lock comes free and
  // this request runs offline after all.
  const auto deadline = Clock::now() + kStartWait;
  NoticedWait notice(
      "Waiting for app.lock, which a starting Hourlark or another kelo holds; up to 60 s for Hourlark to "
      "answer.");
  for (;;) {
    auto lock = try_lock_app(paths.data_dir);
    if (!lock) return kelo::Response::failed(std::move(lock).error());
    // The AppLock sits in lock, which lives until run_offline has returned, so the database is
    // used under the lock throughout.
    if (std::holds_alternative<AppLock>(*lock)) return run_offline(paths.data_dir, body);
    if (auto conn = connect(paths.socket_path))
      return from_exchange(exchange(std::move(*conn), body, policy));
    // Checked after both attempts, so even the last round tries the lock and the socket before
    // giving up.
    if (Clock::now() >= deadline) return kelo::Response::failed(kNotAnswering);
    notice.tick();
    pause_step();
  }
}

util::Result<Hello, std::string> hello(const ClientPaths& paths) {
  return hello_from(call(paths, rpc::op::Hello{}));
}

util::Result<Hello, std::string> hello_from(const kelo::Response& reply) {
  // Data takes precedence: a reply carrying both data and an error is read as a Hello.
  if (!reply.data) {
    if (reply.error) return std::unexpected(reply.error->message);
    return std::unexpected(std::string("empty answer"));
  }
  Hello h;
  auto r = json::Record("struct Hello")
               .required("appVersion", h.app_version)
               .required("protocolVersion", h.protocol_version)
               .required("running", h.running)
               .required("dataDir", h.data_dir)
               .read(*reply.data);
  if (!r) return std::unexpected(r.error());
  return h;
}

util::Result<void, std::string> wait_for_socket(const std::string& socket_path,
                                                std::chrono::milliseconds limit, std::optional<pid_t> child) {
  const auto deadline = Clock::now() + limit;
  NoticedWait notice("Waiting for Hourlark to start answering (up to 60 s).");
  for (;;) {
    // Checked before the socket, so a limit of 0 fails without a single attempt.
    if (Clock::now() >= deadline) return std::unexpected(std::string(kNotAnswering));
    // Asked before the child is looked at, so a child that failed does not matter when something
    // answers on the socket.
    if (is_answering(socket_path)) return {};
    if (child)
      if (auto why = early_end(*child)) return std::unexpected(*why);
    notice.tick();
    pause_step();
  }
}

kelo::Response quit_and_wait(const ClientPaths& paths) {
  kelo::Response reply = call(paths, rpc::op::AppQuit{});
  // Covers a program that was not running as well as a refused quit; in neither case is there
  // anything to wait for.
  if (!reply.ok) return reply;
  const auto deadline = Clock::now() + kQuitWait;
  NoticedWait notice("Waiting for Hourlark to quit (up to 30 s).");
  for (;;) {
    if (Clock::now() >= deadline) return kelo::Response::failed("Hourlark did not quit in time");
    notice.tick();
    if (!is_answering(paths.socket_path)) {
      auto lock = try_lock_app(paths.data_dir);
      // The lock was taken as a test and is released on return. An error from try_lock_app counts
      // as not yet free and is tried again until the deadline.
      if (lock && std::holds_alternative<AppLock>(*lock)) return reply;
    }
    pause_step();
  }
}

}  // namespace client
