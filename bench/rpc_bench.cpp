// Round trips over the local command socket against the one-year database:
// connect, one request frame, one reply frame, as kelo does. The server side
// is the program's own path (lib::RpcServer's event thread and request
// workers, the frame reader and decoder, rpc::handle_request with a host),
// run in this process. Reports the median and 99th percentile of the
// per-request latency with 1 and 32 clients at once, and of status while
// 1,000 idle and 64 trickling peers hold connections (target: every status
// under 50 ms; descriptors and threads back to their idle count after).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "one_year_db.h"
#include "rpc/connection.h"
#include "rpc/dispatch.h"
#include "rpc/framing.h"
#include "rpc_server/server.h"
#include "state/app_state.h"
#include "testing/temp_dir.h"

namespace {

// The host of a running program whose other subsystems have nothing to add.
struct QuietHost : rpc::RpcHost {
  void open_app(bool) override {}
  void quit_app() override {}
  util::Result<void, std::string> start_focus(const std::optional<std::string>&) override { return {}; }
  util::Result<void, std::string> stop_focus() override { return {}; }
  std::optional<json::SortedValue> break_status() override { return std::nullopt; }
  void settings_changed(const settings::Settings&, const settings::Settings&) override {}
  void after_request(AppState&, const rpc::Request&) override {}
};

struct Server {
  testing_support::TempDir dir;
  std::unique_ptr<AppState> state;
  std::string data_dir;
  std::string socket_path;
  QuietHost host;
  std::int64_t day_start = 0;

  Server() {
    const auto& year = bench::one_year_db();
    data_dir = (dir.path() / "data").string();
    std::filesystem::create_directories(data_dir);
    bench::copy_one_year_db(data_dir);
    setenv("XDG_CONFIG_HOME", dir.file("config").c_str(), 1);
    state = AppState::open(data_dir).value();
    day_start = year.now_ms - 86'400'000;
    socket_path = dir.file("rpc.sock");

    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, socket_path.c_str(), sizeof addr.sun_path - 1);
    if (bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(listener, SOMAXCONN) != 0)
      std::abort();
    rpc_server = std::make_unique<lib::RpcServer>(
        lib::RpcListener(listener, socket_path), [this](std::string_view body) {
          return rpc::answer(body, [this](rpc::Request r) {
            return rpc::handle_request(*state, &host, data_dir, std::move(r));
          });
        });
  }

  std::unique_ptr<lib::RpcServer> rpc_server;
};

Server& server() {
  static Server* s = new Server();  // serves until the process ends
  return *s;
}

int connect_to(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) std::abort();
  return fd;
}

std::size_t entries_in(const char* dir) {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++n;
  return n;
}

std::chrono::nanoseconds round_trip(const std::string& path, const std::string& body) {
  const auto start = std::chrono::steady_clock::now();
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) std::abort();
  if (!rpc::write_frame(fd, body)) std::abort();
  auto reply = rpc::read_frame(fd, rpc::kMaxReplyBytes);
  close(fd);
  if (!reply || reply->find("\"ok\":true") == std::string::npos) std::abort();
  return std::chrono::steady_clock::now() - start;
}

double percentile_us(std::vector<std::chrono::nanoseconds>& samples, double p) {
  if (samples.empty()) return 0;
  const auto k = static_cast<std::size_t>(p * static_cast<double>(samples.size() - 1));
  std::nth_element(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(k), samples.end());
  return static_cast<double>(samples[k].count()) / 1000.0;
}

// Each iteration: every client sends `kPerClient` requests one after another,
// all clients at once.
void round_trips(benchmark::State& state, const std::string& body) {
  constexpr int kPerClient = 8;
  const int clients = static_cast<int>(state.range(0));
  Server& s = server();
  std::vector<std::chrono::nanoseconds> samples;
  for (auto _ : state) {
    std::vector<std::vector<std::chrono::nanoseconds>> per(clients);
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c)
      threads.emplace_back([&, c] {
        for (int i = 0; i < kPerClient; ++i) per[c].push_back(round_trip(s.socket_path, body));
      });
    for (auto& t : threads) t.join();
    for (auto& p : per) samples.insert(samples.end(), p.begin(), p.end());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(samples.size()));
  state.counters["p50_us"] = percentile_us(samples, 0.50);
  state.counters["p99_us"] = percentile_us(samples, 0.99);
}

void BM_Hello(benchmark::State& state) {
  round_trips(state, R"({"protocolVersion":2,"operation":{"kind":"hello"}})");
}

void BM_Status(benchmark::State& state) {
  const std::string body = fmt::format(
      R"({{"protocolVersion":2,"operation":{{"kind":"status","dayStart":{}}}}})", server().day_start);
  round_trips(state, body);
}

// Status while 1,000 peers connect and say nothing and 64 send their request
// one byte every 20 s: none of them may hold a worker or delay the status.
void BM_StatusAmongIdlePeers(benchmark::State& state) {
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limit);
  Server& s = server();
  const std::string body =
      fmt::format(R"({{"protocolVersion":2,"operation":{{"kind":"status","dayStart":{}}}}})", s.day_start);
  (void)round_trip(s.socket_path, body);
  const std::size_t fds_idle = entries_in("/proc/self/fd");
  const std::size_t threads_idle = entries_in("/proc/self/task");

  std::vector<int> idle, trickling;
  for (int i = 0; i < 1000; ++i) idle.push_back(connect_to(s.socket_path));
  for (int i = 0; i < 64; ++i) trickling.push_back(connect_to(s.socket_path));
  std::stop_source stop;
  std::thread trickler([&, token = stop.get_token()] {
    const auto n = static_cast<std::uint32_t>(body.size());
    const std::string request = std::string{static_cast<char>(n >> 24), static_cast<char>(n >> 16),
                                            static_cast<char>(n >> 8), static_cast<char>(n)} +
                                body;
    for (std::size_t at = 0; at < request.size() && !token.stop_requested(); ++at) {
      for (int fd : trickling) (void)send(fd, &request[at], 1, MSG_NOSIGNAL);
      std::mutex m;
      std::condition_variable_any cv;
      std::unique_lock lock(m);
      cv.wait_for(lock, token, std::chrono::seconds(20), [] { return false; });
    }
  });

  std::vector<std::chrono::nanoseconds> samples;
  for (auto _ : state) samples.push_back(round_trip(s.socket_path, body));

  stop.request_stop();
  trickler.join();
  for (int fd : idle) close(fd);
  for (int fd : trickling) close(fd);
  // The server notices the hang-ups on its own; give it a moment.
  for (int i = 0; i < 100 && entries_in("/proc/self/fd") > fds_idle; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  state.counters["p50_ms"] = percentile_us(samples, 0.50) / 1000;
  state.counters["p99_ms"] = percentile_us(samples, 0.99) / 1000;
  state.counters["max_ms"] = percentile_us(samples, 1.0) / 1000;
  state.counters["fds_left"] =
      static_cast<double>(entries_in("/proc/self/fd")) - static_cast<double>(fds_idle);
  state.counters["threads_left"] =
      static_cast<double>(entries_in("/proc/self/task")) - static_cast<double>(threads_idle);
}

BENCHMARK(BM_Hello)->Arg(1)->Arg(32)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Status)->Arg(1)->Arg(32)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StatusAmongIdlePeers)->Iterations(200)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
