// The energy sampler: every 15 s it measures the processor time the program
// and its sidecar used (from /proc), estimates the energy from it (Linux has
// no per-process energy counter: 3 W per second of processor time), reads
// the battery from /sys/class/power_supply, stores one energy_samples row
// and publishes the 7-day summary as "energy-changed". Runs on its own
// thread with its own connection.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "ai/ai_runtime.h"
#include "ai/energy_summary.h"
#include "util/sqlite.h"

namespace energy {

// Processor time of a process and its waited-for children, in nanoseconds;
// 0 when it cannot be read (no such process).
std::uint64_t process_cpu_ns(pid_t pid, const std::filesystem::path& proc = "/proc");
// The battery as the power-supply class shows it.
PowerState read_power_state(const std::filesystem::path& root = "/sys/class/power_supply");

struct SamplerConfig {
  std::string db_path;
  std::chrono::milliseconds period{15000};
  std::function<std::chrono::steady_clock::time_point()> monotonic = [] {
    return std::chrono::steady_clock::now();
  };
  std::function<std::int64_t()> now_ms;  // activity::now_ms when empty
  std::function<std::uint64_t(pid_t)> cpu_ns = [](pid_t pid) { return process_cpu_ns(pid); };
  std::function<PowerState()> power = [] { return read_power_state(); };
  pid_t self = 0;  // this process when 0
};

class EnergySampler {
 public:
  using Emit = std::function<void(std::string_view event, const json::Value& payload)>;

  EnergySampler(db::Connection conn, SamplerConfig config, ai::AiRuntime* runtime, Emit emit);

  // Takes the first reading the next sample is measured from.
  void take_baseline();
  // Measures the interval since the previous reading, stores a row and
  // emits the 7-day summary; false when the row could not be stored.
  bool sample();
  // take_baseline, then a sample every period until a stop is asked.
  void run(std::stop_token stop);

 private:
  std::uint64_t cpu_total() const;

  db::Connection conn_;
  SamplerConfig config_;
  ai::AiRuntime* runtime_;
  Emit emit_;
  std::chrono::steady_clock::time_point previous_at_;
  std::uint64_t previous_cpu_ns_ = 0;
};

// The thread body: opens its connection ("energy sampler could not open db:
// {}" and the thread ends when it cannot) and samples until stopped.
void sampler_main(SamplerConfig config, ai::AiRuntime* runtime, EnergySampler::Emit emit,
                  std::stop_token stop);

}  // namespace energy
