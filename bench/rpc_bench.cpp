// Round trips over the local command socket against the one-year database:
// connect, one request frame, one reply frame, as kelo does. The server side
// is the program's own path (one thread per connection, the frame reader and
// decoder, rpc::handle_request with a host), run in this process. Reports the
// median and 99th percentile of the per-request latency with 1 and 32
// clients at once.
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "one_year_db.h"
#include "rpc/connection.h"
#include "rpc/dispatch.h"
#include "rpc/framing.h"
#include "state/app_state.h"
#include "testing/temp_dir.h"

namespace {

// The host of a running program whose other subsystems have nothing to add.
struct QuietHost : rpc::RpcHost {
  void open_app(bool) override {}
  void quit_app() override {}
  std::expected<void, std::string> start_focus(const std::optional<std::string>&) override { return {}; }
  std::expected<void, std::string> stop_focus() override { return {}; }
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
    std::thread([this, listener] {
      for (;;) {
        const int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        (void)rpc::peer_uid(fd);
        std::thread([this, fd] {
          rpc::serve_connection(fd, [this](rpc::Request r) {
            return rpc::handle_request(*state, &host, data_dir, std::move(r));
          });
        }).detach();
      }
    }).detach();
  }
};

Server& server() {
  static Server* s = new Server();  // serves until the process ends
  return *s;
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

BENCHMARK(BM_Hello)->Arg(1)->Arg(32)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Status)->Arg(1)->Arg(32)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
