#include "ai/sidecar/sidecar_client.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "util/fd.h"
#include "util/files.h"
#include "util/os_error.h"
#include "util/unicode.h"

extern char** environ;

namespace ai::sidecar {

namespace fs = std::filesystem;

json::Result<Capabilities> Capabilities::from_value(const json::Value& v) {
  Capabilities c;
  auto read = json::Record("struct CapabilitiesResult")
                  .required("llm", c.llm)
                  .required("embed", c.embed)
                  .required("embedDimension", c.embed_dimension)
                  .required("embedRevision", c.embed_revision)
                  .required("personal", c.personal)
                  .required("os", c.os)
                  .required("version", c.version)
                  .read(v);
  if (!read) return std::unexpected(std::move(read).error());
  return c;
}

std::optional<fs::path> bundled_executable() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return std::nullopt;
  fs::path candidate = self.parent_path() / "hourlark-ml";
  if (!fs::is_regular_file(candidate, ec)) return std::nullopt;
  return candidate;
}

// An unbounded queue of lines; closed by the reader when the child's output
// ends. Shared by the reader thread and the client.
class LineChannel {
 public:
  void push(std::string line) {
    {
      std::lock_guard lock(mutex_);
      lines_.push_back(std::move(line));
    }
    ready_.notify_one();
  }
  void close() {
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
    }
    ready_.notify_one();
  }
  enum class Pop { Line, Closed, TimedOut };
  Pop pop_until(std::chrono::steady_clock::time_point deadline, std::string& out) {
    std::unique_lock lock(mutex_);
    if (!ready_.wait_until(lock, deadline, [&] { return !lines_.empty() || closed_; })) return Pop::TimedOut;
    if (lines_.empty()) return Pop::Closed;
    out = std::move(lines_.front());
    lines_.pop_front();
    return Pop::Line;
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::string> lines_;
  bool closed_ = false;
};

namespace {

// Reads the child's output into lines until its end, a read error, a line
// that is not UTF-8 or longer than `max_line`, or a signal on `wake_fd`.
void read_replies(int out_fd, int wake_fd, std::size_t max_line, LineChannel& channel) {
  std::string pending;
  char buf[8192];
  for (;;) {
    pollfd fds[2] = {{out_fd, POLLIN, 0}, {wake_fd, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[1].revents != 0) break;
    const ssize_t n = ::read(out_fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    pending.append(buf, static_cast<std::size_t>(n));
    std::size_t start = 0;
    bool broken = false;
    for (std::size_t nl; (nl = pending.find('\n', start)) != std::string::npos; start = nl + 1) {
      std::string_view line(pending.data() + start, nl - start);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      // A whole over-long line can arrive in one read: the cap holds for it
      // as for one still growing.
      if (line.size() > max_line || !util::is_valid_utf8(line)) {
        broken = true;
        break;
      }
      channel.push(std::string(line));
    }
    if (broken) break;
    pending.erase(0, start);
    if (pending.size() > max_line) break;
  }
  channel.close();
}

// Writes the whole line with SIGPIPE held back on this thread, so that a
// child that is gone makes the write fail instead of ending the program.
util::Result<void, std::string> write_line(int fd, std::string_view data) {
  sigset_t pipe_only;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  sigset_t old_mask;
  pthread_sigmask(SIG_BLOCK, &pipe_only, &old_mask);
  sigset_t pending;
  sigpending(&pending);
  const bool was_pending = sigismember(&pending, SIGPIPE) == 1;

  util::Result<void, std::string> result;
  if (auto written = util::write_all(fd, data); !written) {
    if (written.error() == EPIPE && !was_pending) {
      const timespec zero{};
      sigtimedwait(&pipe_only, nullptr, &zero);
    }
    result = std::unexpected(util::os_error_text(written.error()));
  }
  pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  return result;
}

std::optional<std::uint64_t> reply_id(const json::Value& reply) {
  const json::Value* id = json::member(reply, "id");
  if (id == nullptr || !id->is_number_integer()) return std::nullopt;
  if (id->is_number_unsigned()) return id->get<std::uint64_t>();
  const auto signed_id = id->get<std::int64_t>();
  if (signed_id < 0) return std::nullopt;
  return static_cast<std::uint64_t>(signed_id);
}

}  // namespace

struct SidecarClient::Process {
  pid_t pid = -1;
  bool exited = false;
  util::Fd stdin_fd;
  util::Fd stdout_fd;
  util::Fd wake_fd;
  std::shared_ptr<LineChannel> replies;
  std::thread reader;

  // Ends the reader and closes every descriptor; the child must be reaped.
  ~Process() {
    stdin_fd.reset();
    if (reader.joinable()) {
      const std::uint64_t one = 1;
      [[maybe_unused]] ssize_t w = ::write(wake_fd.get(), &one, sizeof one);
      reader.join();
    }
  }
};

SidecarClient::SidecarClient(Options options) : options_(std::move(options)) { last_used_ = options_.now(); }

SidecarClient::~SidecarClient() { stop(); }

pid_t SidecarClient::pid() const { return process_ ? process_->pid : 0; }

void SidecarClient::note_failure() {
  if (failures_ < UINT32_MAX) ++failures_;
  const unsigned exponent = std::min<std::uint32_t>(failures_, 8);
  const std::int64_t seconds = std::min<std::int64_t>(std::int64_t{5} << exponent, 600);
  retry_at_ = options_.now() + std::chrono::seconds(seconds);
}

void SidecarClient::stop() {
  std::unique_ptr<Process> process = std::move(process_);
  if (!process) return;
  if (!process->exited) ::kill(process->pid, SIGKILL);
  process->stdin_fd.reset();
  if (!process->exited) {
    int status = 0;
    while (::waitpid(process->pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  process.reset();
}

util::Result<void, std::string> SidecarClient::start() {
  int in_pipe[2];
  int out_pipe[2];
  if (::pipe2(in_pipe, O_CLOEXEC) != 0) {
    const int err = errno;
    note_failure();
    return std::unexpected(
        fmt::format("could not start {}: {}", options_.executable->string(), util::os_error_text(err)));
  }
  util::Fd child_in(in_pipe[0]);
  util::Fd to_child(in_pipe[1]);
  if (::pipe2(out_pipe, O_CLOEXEC) != 0) {
    const int err = errno;
    note_failure();
    return std::unexpected(
        fmt::format("could not start {}: {}", options_.executable->string(), util::os_error_text(err)));
  }
  util::Fd child_out(out_pipe[1]);
  util::Fd from_child(out_pipe[0]);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, child_in.get(), 0);
  posix_spawn_file_actions_adddup2(&actions, child_out.get(), 1);
  const std::string path = options_.executable->string();
  char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // Only the child keeps its ends: the reader sees the end of output when it exits.
  child_in.reset();
  child_out.reset();
  if (rc != 0) {
    note_failure();
    return std::unexpected(fmt::format("could not start {}: {}", path, util::os_error_text(rc)));
  }

  auto process = std::make_unique<Process>();
  process->pid = pid;
  process->stdin_fd = std::move(to_child);
  process->stdout_fd = std::move(from_child);
  process->wake_fd.reset(::eventfd(0, EFD_CLOEXEC));
  process->replies = std::make_shared<LineChannel>();
  process->reader =
      std::thread([fd = process->stdout_fd.get(), wake = process->wake_fd.get(), max = options_.max_line,
                   channel = process->replies] { read_replies(fd, wake, max, *channel); });
  process_ = std::move(process);
  return {};
}

util::Result<void, std::string> SidecarClient::ensure_running() {
  if (process_) {
    int status = 0;
    const pid_t r = ::waitpid(process_->pid, &status, WNOHANG);
    if (r == 0) return {};
    if (r == process_->pid) process_->exited = true;
    // Exited, or the question failed: either way this child is done.
    if (!process_->exited) ::kill(process_->pid, SIGKILL);
    stop();
    note_failure();
  }
  if (!options_.executable)
    return std::unexpected(std::string("the ML sidecar is not bundled with this build"));
  if (retry_at_ && options_.now() < *retry_at_)
    return std::unexpected(std::string("the ML sidecar is restarting after a failure"));
  if (auto started = start(); !started) return started;

  auto reply = call("capabilities", json::Value(nullptr), kCapabilitiesTimeout);
  if (!reply) return std::unexpected(std::move(reply).error());
  auto caps = Capabilities::from_value(*reply);
  if (!caps) {
    // A child whose capabilities cannot be read is as broken as one that
    // does not answer: keeping it would leave every later step guessing.
    stop();
    note_failure();
    return std::unexpected(std::move(caps).error());
  }
  if (caps->version != kProtocolVersion) {
    stop();
    note_failure();
    return std::unexpected(
        fmt::format("sidecar speaks protocol {}, expected {}", caps->version, kProtocolVersion));
  }
  capabilities_ = std::move(*caps);
  failures_ = 0;
  retry_at_.reset();
  return {};
}

SidecarClient::Result SidecarClient::call(std::string_view method, const json::Value& params,
                                          unsigned timeout_seconds) {
  const std::uint64_t id = next_id_++;
  last_used_ = options_.now();
  if (!process_) return std::unexpected(std::string("sidecar is not running"));

  json::Value request = json::Value::object();
  request["id"] = id;
  request["m"] = std::string(method);
  request["p"] = params;
  std::string line = json::dump_sorted(request);
  line.push_back('\n');
  if (auto written = write_line(process_->stdin_fd.get(), line); !written) {
    stop();
    note_failure();
    return std::unexpected(fmt::format("could not write to the sidecar: {}", written.error()));
  }

  const auto deadline = std::chrono::steady_clock::now() + options_.wait_for(method, timeout_seconds);
  std::shared_ptr<LineChannel> replies = process_->replies;
  for (;;) {
    std::string text;
    switch (replies->pop_until(deadline, text)) {
      case LineChannel::Pop::TimedOut:
        stop();
        note_failure();
        return std::unexpected(fmt::format("{} timed out after {}s", method, timeout_seconds));
      case LineChannel::Pop::Closed:
        stop();
        note_failure();
        return std::unexpected(fmt::format("the sidecar exited during {}", method));
      case LineChannel::Pop::Line:
        break;
    }
    auto reply = json::parse(text);
    if (!reply || !reply->is_object()) continue;
    if (reply_id(*reply) != id) continue;
    last_used_ = options_.now();
    if (const json::Value* e = json::member(*reply, "e"); e != nullptr && e->is_string())
      return std::unexpected(fmt::format("{}: {}", method, e->get<std::string>()));
    const json::Value* r = json::member(*reply, "r");
    return r ? *r : json::Value(nullptr);
  }
}

util::Result<Capabilities, std::string> SidecarClient::capabilities() {
  if (auto running = ensure_running(); !running) return std::unexpected(std::move(running).error());
  if (!capabilities_) return std::unexpected(std::string("sidecar reported no capabilities"));
  return *capabilities_;
}

}  // namespace ai::sidecar
