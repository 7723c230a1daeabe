/*
 * Estimates the program's energy use from growing processor time counters and records it at a
 * steady pace. sampler_main opens the connection and hands it to an EnergySampler, whose run takes
 * a baseline and then samples after each wait. A sample is the difference between two readings, so
 * the previous time and total carry over from one call to the next and the baseline has to come
 * first. The readers of the system's text files answer with zero or empty values when a file can't
 * be read, so sampling goes on without them.
 */
#include "ai/energy_sampler.h"

#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>

#include "activity/clock.h"

namespace energy {

namespace fs = std::filesystem;

namespace {

constexpr double kEstimatedWatts = 3.0;  // per second of processor time

// Gives the first line without its newline, so callers can compare it with a plain word. An empty
// file gives an empty string, not nullopt.
std::optional<std::string> read_small_file(const fs::path& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  std::string text;
  std::getline(in, text);
  return text;
}

// std::stod throws on text without a leading number and on values out of range; both become
// nullopt here.
std::optional<double> read_number(const fs::path& path) {
  auto text = read_small_file(path);
  if (!text) return std::nullopt;
  try {
    std::size_t used = 0;
    const double v = std::stod(*text, &used);
    return used > 0 ? std::optional<double>(v) : std::nullopt;
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace

std::uint64_t process_cpu_ns(pid_t pid, const fs::path& proc) {
  if (pid <= 0) return 0;
  std::ifstream in(proc / std::to_string(pid) / "stat");
  if (!in) return 0;
  std::string text((std::istreambuf_iterator<char>(in)), {});
  // The command name may hold spaces and parentheses: fields start after the last ')'.
  const auto close = text.rfind(')');
  if (close == std::string::npos) return 0;
  // For "42 (a) b) S 1" the rest is " S 1", so the first field read is number 3.
  std::istringstream fields(text.substr(close + 1));
  std::string field;
  std::uint64_t ticks = 0;
  // Fields 3.. follow; utime, stime, cutime, cstime are fields 14 to 17.
  for (int index = 3; index <= 17 && fields >> field; ++index) {
    if (index >= 14) {
      try {
        // A negative count is taken as 0, since the cast to unsigned would make it huge.
        ticks += static_cast<std::uint64_t>(std::max<long long>(std::stoll(field), 0));
      } catch (...) {
        return 0;
      }
    }
  }
  const long hz = ::sysconf(_SC_CLK_TCK);
  if (hz <= 0) return 0;
  // At 100 ticks per second a tick is 10,000,000 ns, so 250 ticks give 2.5 s.
  return ticks * (1'000'000'000ULL / static_cast<std::uint64_t>(hz));
}

PowerState read_power_state(const fs::path& root) {
  PowerState state;
  std::error_code ec;
  for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path dir = it->path();
    if (read_small_file(dir / "type") != "Battery") continue;
    // This stands before the level check so that a second battery can still set on_battery; the
    // level comes from the first battery that yields one.
    if (read_small_file(dir / "status") == "Discharging") state.on_battery = true;
    if (state.battery_level) continue;
    std::optional<double> level = read_number(dir / "capacity");
    if (!level) {
      auto now = read_number(dir / "energy_now");
      auto full = read_number(dir / "energy_full");
      if (!now || !full) {
        now = read_number(dir / "charge_now");
        full = read_number(dir / "charge_full");
      }
      // Needs both values and a full value above zero to divide by: 30 of 40 gives 75.
      if (now && full && *full > 0) level = *now / *full * 100;
    }
    if (level) state.battery_level = std::clamp(*level, 0.0, 100.0);
  }
  return state;
}

EnergySampler::EnergySampler(db::Connection conn, SamplerConfig config, ai::AiRuntime* runtime, Emit emit)
    : conn_(std::move(conn)), config_(std::move(config)), runtime_(runtime), emit_(std::move(emit)) {
  if (config_.self == 0) config_.self = ::getpid();
}

std::uint64_t EnergySampler::cpu_total() const {
  std::uint64_t total = config_.cpu_ns(config_.self);
  if (runtime_ != nullptr) {
    if (const auto sidecar = runtime_->sidecar_pid.load(); sidecar != 0)
      total += config_.cpu_ns(static_cast<pid_t>(sidecar));
  }
  return total;
}

void EnergySampler::take_baseline() {
  previous_at_ = config_.monotonic();
  previous_cpu_ns_ = cpu_total();
}

bool EnergySampler::sample() {
  const auto at = config_.monotonic();
  const double interval = std::max(std::chrono::duration<double>(at - previous_at_).count(), 0.1);
  const std::uint64_t cpu = cpu_total();
  // The total can fall when the sidecar ends and its time leaves the sum. The unsigned subtraction
  // would then wrap, so a fall counts as 0.
  const std::uint64_t cpu_delta = cpu > previous_cpu_ns_ ? cpu - previous_cpu_ns_ : 0;
  // The reading moves on before the row is stored, so a failed insert loses this interval instead
  // of adding it to the next.
  previous_at_ = at;
  previous_cpu_ns_ = cpu;

  const double cpu_seconds = static_cast<double>(cpu_delta) / 1e9;
  const double energy_nj = cpu_seconds * kEstimatedWatts * 1e9;
  // 1.5 s of processor time within 15 s gives 4.5e9 nJ and 0.3 W. The 0.1 s floor on the interval
  // keeps this division finite.
  const double watts = energy_nj / 1e9 / interval;
  const PowerState power = config_.power();
  EnergySample s;
  s.sampled_at = config_.now_ms ? config_.now_ms() : activity::now_ms();
  s.duration_ms = static_cast<std::uint32_t>(interval * 1000);
  s.cpu_time_ms = static_cast<std::uint32_t>(cpu_seconds * 1000);
  s.energy_nj = static_cast<std::int64_t>(energy_nj);
  s.power_watts = watts;
  s.impact_level = impact_for(watts);
  s.ai_active = runtime_ != nullptr && runtime_->busy.load();
  s.on_battery = power.on_battery;
  s.battery_level = power.battery_level;
  if (auto stored = insert_sample(conn_, s); !stored) {
    std::fputs(fmt::format("failed to persist energy sample: {}\n", stored.error()).c_str(), stderr);
    return false;
  }
  // The row is already stored, so a failed summary only skips the event and the result stays true.
  auto summary = compute_summary(conn_, 7, power, watts, s.sampled_at);
  if (summary && emit_) emit_("energy-changed", to_json(*summary));
  return true;
}

void EnergySampler::run(std::stop_token stop) {
  take_baseline();
  std::mutex mutex;
  std::condition_variable_any never;
  while (!stop.stop_requested()) {
    {
      std::unique_lock lock(mutex);
      // Nothing notifies this variable and the predicate stays false, so the wait ends when the
      // period is over or at once when a stop is requested.
      never.wait_for(lock, stop, config_.period, [] { return false; });
    }
    if (stop.stop_requested()) return;
    sample();
  }
}

void sampler_main(SamplerConfig config, ai::AiRuntime* runtime, EnergySampler::Emit emit,
                  std::stop_token stop) {
  auto conn = db::Connection::open(config.db_path);
  if (!conn) {
    std::fputs(fmt::format("energy sampler could not open db: {}\n", conn.error()).c_str(), stderr);
    return;
  }
  EnergySampler sampler(std::move(*conn), std::move(config), runtime, std::move(emit));
  sampler.run(stop);
}

}  // namespace energy
