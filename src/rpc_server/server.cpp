#include "rpc_server/server.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "rpc/dispatch.h"
#include "rpc/framing.h"
#include "rpc/socket_path.h"
#include "rpc_server/app_rpc_host.h"
#include "util/fd.h"
#include "util/files.h"
#include "util/os_error.h"

namespace lib {

namespace {

using util::os_error_text;
using Clock = std::chrono::steady_clock;

void print_endpoint_line(const std::string& line) { std::fputs((line + "\n").c_str(), stderr); }

util::Result<void, std::string> prepare_directory(const std::string& dir) {
  struct stat st {};
  if (stat(dir.c_str(), &st) != 0) {
    if (auto made = util::make_private_dirs(dir); !made)
      return std::unexpected(os_error_text(made.error().err));
  }
  // Never repaired: a directory someone else could enter is refused as is.
  if (lstat(dir.c_str(), &st) != 0) return std::unexpected(os_error_text(errno));
  if (!S_ISDIR(st.st_mode) || (st.st_mode & 077) != 0 || st.st_uid != geteuid())
    return std::unexpected(fmt::format("{} must be a real, user-owned directory with mode 0700", dir));
  return {};
}

util::Result<void, std::string> clear_stale_socket(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return {};
    return std::unexpected(os_error_text(errno));
  }
  if (!S_ISSOCK(st.st_mode) || st.st_uid != geteuid())
    return std::unexpected(std::string("refusing to replace a non-socket IPC path"));
  if (unlink(path.c_str()) != 0) return std::unexpected(os_error_text(errno));
  return {};
}

// How long the accept side rests after a failure, so a persistent one (out
// of descriptors) neither spins nor floods the log.
constexpr auto kAcceptPause = std::chrono::milliseconds(250);

// How many connections the descriptor limit leaves room for: the rest of the
// program (the database, the sidecar's pipes, the updater's transfers, the
// windows) keeps a reserve.
std::size_t connection_budget() {
  constexpr rlim_t kReserved = 256;
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
    return std::numeric_limits<std::size_t>::max();
  return static_cast<std::size_t>(limit.rlim_cur > 2 * kReserved ? limit.rlim_cur - kReserved
                                                                 : limit.rlim_cur / 2);
}

// epoll keys of the two descriptors that are not connections.
constexpr std::uint64_t kListenerKey = 0;
constexpr std::uint64_t kWakeKey = 1;

}  // namespace

RpcListener::~RpcListener() {
  if (fd_ < 0) return;
  unlink(path_.c_str());
  util::Fd(fd_).reset();
}

util::Result<RpcListener, std::string> open_rpc_socket(const std::string& data_dir) {
  auto paths = rpc::socket_paths(data_dir);
  if (!paths) return std::unexpected(paths.error());
  if (auto ready = prepare_directory(paths->dir); !ready) return std::unexpected(ready.error());
  if (auto cleared = clear_stale_socket(paths->path); !cleared) return std::unexpected(cleared.error());

  util::Fd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) return std::unexpected(os_error_text(errno));
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, paths->path.c_str(), paths->path.size() + 1);
  // bind never replaces a file: one that appeared since the check fails it.
  if (bind(fd.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0)
    return std::unexpected(os_error_text(errno));
  RpcListener listener(fd.release(), paths->path);
  if (listen(listener.fd(), SOMAXCONN) != 0) return std::unexpected(os_error_text(errno));
  if (chmod(paths->path.c_str(), 0600) != 0) return std::unexpected(os_error_text(errno));
  return listener;
}

// Sends the prefix and the reply from `sent` on, as far as the non-blocking
// socket takes them now; answers how far it got, and sets `failed` when the
// socket refused (a failed write has no one left to tell).
std::size_t send_some(int fd, const unsigned char header[4], std::string_view reply, std::size_t sent,
                      bool& failed) {
  while (sent < 4 + reply.size()) {
    const long n = rpc::send_frame_from(fd, header, reply, sent);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return sent;
    if (n <= 0) {
      failed = true;
      return sent;
    }
    sent += static_cast<std::size_t>(n);
  }
  return sent;
}

// The state shared by the event thread and the workers lives under `mutex`:
// the queue of complete requests and the list of finished replies. Everything
// else belongs to the event thread alone.
struct RpcServer::Impl {
  struct Job {
    std::uint64_t id;
    std::string body;
    // The connection's socket, left to the worker while it works: the event
    // thread neither watches nor closes a connection in that phase.
    int fd = -1;
  };
  struct Done {
    std::uint64_t id;
    std::optional<std::string> reply;  // none: close without a reply
    std::size_t sent = 0;              // of the prefix and the reply, by the worker
    bool failed = false;               // the socket refused the reply
  };
  enum class Phase { Reading, Working, Writing };
  struct Connection {
    util::Fd fd;
    rpc::FrameReader reader{rpc::kMaxRequestBytes};
    Phase phase = Phase::Reading;
    unsigned char header[4] = {};
    std::string reply;
    std::size_t sent = 0;  // of the header and the reply together
    std::optional<Clock::time_point> deadline;
  };

  // Throws std::system_error when a descriptor cannot be made; the listener
  // then stays with the caller, whose release removes the socket file.
  Impl(RpcListener& l, RpcAnswer a, RpcServerOptions o) : answer(std::move(a)), options(o) {
    epoll = util::Fd(epoll_create1(EPOLL_CLOEXEC));
    if (!epoll) throw std::system_error(errno, std::generic_category(), "epoll_create1");
    wake_fd = util::Fd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!wake_fd) throw std::system_error(errno, std::generic_category(), "eventfd");
    // The listener is non-blocking so that the event thread never waits in
    // accept; accepted connections are made non-blocking by accept4.
    const int flags = fcntl(l.fd(), F_GETFL);
    if (flags < 0 || fcntl(l.fd(), F_SETFL, flags | O_NONBLOCK) != 0)
      throw std::system_error(errno, std::generic_category(), "fcntl");
    watch(wake_fd.get(), kWakeKey, EPOLLIN);
    listener = util::Fd(l.release());
    set_accepting(true);
  }

  // --- shared with the workers ---
  RpcAnswer answer;
  RpcServerOptions options;
  std::mutex mutex;
  std::condition_variable_any work_ready;
  std::deque<Job> jobs;
  std::vector<Done> done;

  void wake() {
    const std::uint64_t one = 1;
    (void)!write(wake_fd.get(), &one, sizeof one);
  }

  void worker(std::stop_token stop) {
    for (;;) {
      Job job;
      {
        std::unique_lock lock(mutex);
        // The event thread has ended (and dropped what was queued) before a
        // worker is asked to stop.
        work_ready.wait(lock, stop, [&] { return !jobs.empty(); });
        if (stop.stop_requested()) return;
        job = std::move(jobs.front());
        jobs.pop_front();
      }
      Done result{job.id, run_answer(job.body)};
      // The worker sends what the socket takes at once, so the peer has its
      // reply without waiting for the event thread to wake; the event thread
      // sends the rest. A reply the peer may not take is left to it.
      if (result.reply && result.reply->size() <= rpc::kMaxReplyBytes && job.fd >= 0) {
        unsigned char header[4];
        rpc::encode_frame_length(header, result.reply->size());
        result.sent = send_some(job.fd, header, *result.reply, 0, result.failed);
      }
      {
        std::lock_guard lock(mutex);
        done.push_back(std::move(result));
      }
      wake();
    }
  }

  std::optional<std::string> run_answer(std::string_view body) {
    try {
      return answer(body);
    } catch (const std::exception& e) {
      print_endpoint_line(fmt::format("kelo endpoint: connection failed: {}", e.what()));
    } catch (...) {
      print_endpoint_line("kelo endpoint: connection failed");
    }
    return std::nullopt;
  }

  // --- the event thread's own ---
  util::Fd listener;
  util::Fd epoll;
  util::Fd wake_fd;
  std::unordered_map<std::uint64_t, Connection> connections;
  // The connections whose request has not yet fully arrived, oldest first
  // (ids grow with every accept): the first to go when the server is full.
  std::set<std::uint64_t> idle;
  std::set<std::pair<Clock::time_point, std::uint64_t>> deadlines;
  std::uint64_t next_id = 2;
  bool accepting = false;
  std::optional<Clock::time_point> accept_resumes;
  bool draining = false;
  char buffer[64 * 1024];

  void watch(int fd, std::uint64_t key, std::uint32_t events, int op = EPOLL_CTL_ADD) {
    epoll_event ev{};
    ev.events = events;
    ev.data.u64 = key;
    if (epoll_ctl(epoll.get(), op, fd, &ev) != 0)
      throw std::system_error(errno, std::generic_category(), "epoll_ctl");
  }

  void set_accepting(bool on) {
    if (on == accepting || !listener) return;
    if (on) {
      watch(listener.get(), kListenerKey, EPOLLIN);
    } else {
      epoll_ctl(epoll.get(), EPOLL_CTL_DEL, listener.get(), nullptr);
    }
    accepting = on;
  }

  void pause_accepting() {
    set_accepting(false);
    accept_resumes = Clock::now() + kAcceptPause;
  }

  void set_deadline(std::uint64_t id, Connection& c, std::optional<Clock::time_point> at) {
    if (c.deadline) deadlines.erase({*c.deadline, id});
    c.deadline = at;
    if (at) deadlines.insert({*at, id});
  }

  void close_connection(std::uint64_t id) {
    auto it = connections.find(id);
    if (it == connections.end()) return;
    set_deadline(id, it->second, std::nullopt);
    idle.erase(id);
    connections.erase(it);  // closing the descriptor also leaves the epoll set
    if (!draining && !accept_resumes && room_for_a_peer()) set_accepting(true);
  }

  // A new peer can be taken: below the limit, or an idle connection can make
  // room for it.
  bool room_for_a_peer() const { return connections.size() < options.max_connections || !idle.empty(); }

  // Near the limit the oldest idle peer makes room: a silent peer never
  // keeps another from being served. It is closed without a reply (it sent
  // nothing that could be answered). Answers whether one was closed.
  bool close_oldest_idle() {
    if (idle.empty()) return false;
    close_connection(*idle.begin());
    return true;
  }

  void accept_peers() {
    const uid_t me = geteuid();
    while (accepting && room_for_a_peer()) {
      sockaddr_un peer{};
      socklen_t peer_len = sizeof peer;
      util::Fd fd(accept4(listener.get(), reinterpret_cast<sockaddr*>(&peer), &peer_len,
                          SOCK_CLOEXEC | SOCK_NONBLOCK));
      if (!fd) {
        if (errno == EAGAIN || errno == EWOULDBLOCK) return;
        if (errno == EINTR || errno == ECONNABORTED) continue;
        // Out of descriptors: an idle peer's descriptor serves the new one.
        if ((errno == EMFILE || errno == ENFILE) && close_oldest_idle()) continue;
        print_endpoint_line("kelo endpoint: " + os_error_text(errno));
        return pause_accepting();
      }
      if (peer_len >= sizeof(sa_family_t) && peer.sun_family != AF_UNIX) {
        print_endpoint_line("kelo endpoint: file descriptor did not correspond to a Unix socket");
        return pause_accepting();
      }
      // A peer of another user gets no reply and costs no pause.
      auto uid = rpc::peer_uid(fd.get());
      if (!uid || *uid != me) continue;
      if (connections.size() >= options.max_connections) (void)close_oldest_idle();
      const std::uint64_t id = next_id++;
      watch(fd.get(), id, EPOLLIN);
      Connection& c = connections[id];
      c.fd = std::move(fd);
      idle.insert(id);
      set_deadline(id, c, Clock::now() + options.connection_timeout);
    }
    if (!room_for_a_peer()) set_accepting(false);
  }

  void read_request(std::uint64_t id, Connection& c) {
    for (;;) {
      const std::size_t want = std::min(sizeof buffer, c.reader.wanted());
      const ssize_t n = recv(c.fd.get(), buffer, want, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
      // An early end or a failed read: the request cannot be read.
      if (n <= 0) return start_reply(id, c, std::string(rpc::kInvalidRequestReply));
      c.reader.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
      switch (c.reader.status()) {
        case rpc::FrameReader::Status::NeedMore:
          continue;
        case rpc::FrameReader::Status::BadLength:
          return start_reply(id, c, std::string(rpc::kInvalidRequestReply));
        case rpc::FrameReader::Status::Complete:
          return submit(id, c);
      }
    }
  }

  void submit(std::uint64_t id, Connection& c) {
    // Out of the epoll set while a worker answers: a peer that hangs up now
    // is noticed when its reply is written.
    epoll_ctl(epoll.get(), EPOLL_CTL_DEL, c.fd.get(), nullptr);
    c.phase = Phase::Working;
    idle.erase(id);
    set_deadline(id, c, std::nullopt);
    {
      std::lock_guard lock(mutex);
      jobs.push_back({id, c.reader.take_body(), c.fd.get()});
    }
    work_ready.notify_one();
  }

  // `sent`: how much of the prefix and the reply a worker sent already.
  void start_reply(std::uint64_t id, Connection& c, std::string reply, std::size_t sent = 0) {
    // A reply the peer may not take is not sent at all; the peer sees the
    // end of the stream.
    if (reply.size() > rpc::kMaxReplyBytes) return close_connection(id);
    rpc::encode_frame_length(c.header, reply.size());
    c.reply = std::move(reply);
    c.sent = sent;
    const Phase was = c.phase;
    c.phase = Phase::Writing;
    idle.erase(id);
    set_deadline(id, c,
                 Clock::now() + (draining ? std::min(options.drain_timeout, options.connection_timeout)
                                          : options.connection_timeout));
    if (!send_reply(id, c)) return;
    watch(c.fd.get(), id, EPOLLOUT, was == Phase::Working ? EPOLL_CTL_ADD : EPOLL_CTL_MOD);
  }

  // Sends what the peer takes now; answers whether the connection is still
  // open (the reply is not yet all sent).
  bool send_reply(std::uint64_t id, Connection& c) {
    bool failed = false;
    c.sent = send_some(c.fd.get(), c.header, c.reply, c.sent, failed);
    if (!failed && c.sent < 4 + c.reply.size()) return true;
    close_connection(id);
    return false;
  }

  void on_event(const epoll_event& ev) {
    const std::uint64_t key = ev.data.u64;
    if (key == kListenerKey) return accept_peers();
    if (key == kWakeKey) {
      std::uint64_t count = 0;
      (void)!read(wake_fd.get(), &count, sizeof count);
      return;
    }
    auto it = connections.find(key);
    if (it == connections.end()) return;
    Connection& c = it->second;
    if (c.phase == Phase::Reading) return read_request(key, c);
    if (c.phase == Phase::Writing) (void)send_reply(key, c);
  }

  void take_finished() {
    std::vector<Done> finished;
    {
      std::lock_guard lock(mutex);
      finished.swap(done);
    }
    for (auto& d : finished) {
      auto it = connections.find(d.id);
      if (it == connections.end()) continue;
      if (!d.reply || d.failed) {
        close_connection(d.id);
        continue;
      }
      start_reply(d.id, it->second, std::move(*d.reply), d.sent);
    }
  }

  void expire(Clock::time_point now) {
    if (accept_resumes && *accept_resumes <= now) {
      accept_resumes.reset();
      if (!draining && room_for_a_peer()) set_accepting(true);
    }
    while (!deadlines.empty() && deadlines.begin()->first <= now) {
      const std::uint64_t id = deadlines.begin()->second;
      Connection& c = connections.at(id);
      if (c.phase == Phase::Reading) {
        start_reply(id, c, std::string(rpc::kInvalidRequestReply));
      } else {
        close_connection(id);
      }
    }
  }

  int wait_ms(Clock::time_point now) const {
    std::optional<Clock::time_point> next;
    if (!deadlines.empty()) next = deadlines.begin()->first;
    if (accept_resumes && (!next || *accept_resumes < *next)) next = accept_resumes;
    if (!next) return -1;
    if (*next <= now) return 0;
    // Rounded up, so the wait never ends just before the deadline.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(*next - now).count();
    return static_cast<int>(std::min<std::int64_t>(ms, 60'000));
  }

  // Stop accepting and keep only the connections whose request runs or whose
  // reply is leaving; those replies get at most the drain time.
  void begin_drain() {
    draining = true;
    set_accepting(false);
    listener.reset();
    std::deque<Job> dropped;
    {
      std::lock_guard lock(mutex);
      dropped.swap(jobs);
    }
    for (const auto& job : dropped) close_connection(job.id);
    std::vector<std::uint64_t> closing;
    const auto drain_end = Clock::now() + options.drain_timeout;
    for (auto& [id, c] : connections) {
      if (c.phase == Phase::Reading) closing.push_back(id);
      if (c.phase == Phase::Writing && c.deadline && *c.deadline > drain_end) set_deadline(id, c, drain_end);
    }
    for (auto id : closing) close_connection(id);
  }

  void event_loop(std::stop_token stop) {
    std::stop_callback on_stop(stop, [this] { wake(); });
    epoll_event events[128];
    for (;;) {
      if (stop.stop_requested() && !draining) begin_drain();
      if (draining && connections.empty()) return;
      const int n = epoll_wait(epoll.get(), events, 128, wait_ms(Clock::now()));
      if (n < 0 && errno != EINTR) throw std::system_error(errno, std::generic_category(), "epoll_wait");
      for (int i = 0; i < n; ++i) on_event(events[i]);
      take_finished();
      expire(Clock::now());
    }
  }
};

RpcServer::RpcServer(RpcListener listener, RpcAnswer answer, RpcServerOptions options)
    : impl_(std::make_unique<Impl>(listener, std::move(answer), options)) {
  for (std::size_t i = 0; i < std::max<std::size_t>(options.workers, 1); ++i)
    threads_.spawn(fmt::format("rpc-worker-{}", i + 1),
                   [this](std::stop_token stop) { impl_->worker(stop); });
  // Started last, so it is stopped first: it drains while the workers,
  // still running, finish what they took.
  threads_.spawn("rpc-events", [this](std::stop_token stop) { impl_->event_loop(stop); });
}

RpcServer::~RpcServer() { stop(); }

void RpcServer::stop() { threads_.stop_all(); }

std::unique_ptr<RpcServer> spawn_rpc_server(AppHandle app, const std::string& data_dir,
                                            RpcServerOptions options) {
  options.max_connections = std::min(options.max_connections, connection_budget());
  auto listener = open_rpc_socket(data_dir);
  if (!listener) {
    print_endpoint_line("kelo endpoint unavailable: " + listener.error());
    return nullptr;
  }
  auto answer = [app, data_dir](std::string_view body) {
    AppRpcHost host(app);
    return rpc::answer(body, [&](rpc::Request request) {
      return rpc::handle_request(app->state(), &host, data_dir, std::move(request));
    });
  };
  try {
    return std::make_unique<RpcServer>(std::move(*listener), std::move(answer), options);
  } catch (const std::system_error& e) {
    print_endpoint_line(fmt::format("kelo endpoint unavailable: {}", e.what()));
    return nullptr;
  }
}

}  // namespace lib
