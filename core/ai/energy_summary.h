// Energy telemetry as the AI insights screen shows it: the samples of
// energy_samples read back, the window summary (aggregated in SQL from a
// daily roll-up, never by reading every row), the history listing and the
// impact words. Functions of the caller's connection; they lock nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "util/json_reader.h"
#include "util/sqlite.h"

namespace energy {

struct PowerState {
  bool on_battery = false;
  std::optional<double> battery_level;  // percent, 0..100
};

struct EnergySample {
  std::int64_t id = 0;
  std::int64_t sampled_at = 0;
  std::uint32_t duration_ms = 0;
  std::uint32_t cpu_time_ms = 0;
  std::int64_t energy_nj = 0;
  double power_watts = 0;
  std::string impact_level;
  bool ai_active = false;
  bool on_battery = false;
  std::optional<double> battery_level;
};

struct EnergySummary {
  std::string current_impact;
  double current_power_watts = 0;
  double baseline_power_watts = 0;
  double peak_power_watts = 0;
  std::string impact_description;
  double battery_used_pct = 0;
  double battery_used_mwh = 0;
  double total_energy_joules = 0;
  std::uint64_t total_cpu_time_ms = 0;
  double ai_energy_pct = 0;
  bool on_battery = false;
  std::optional<double> current_battery_pct;
  std::uint32_t samples_count = 0;
  std::uint32_t window_days = 0;
};

// "low" below 0.5 W, "medium" below 2 W, else "high".
std::string impact_for(double watts);

// The summary of the last `days` (1..365) before now. `current_watts` is
// the current power when given, else the newest sample's.
db::Result<EnergySummary> compute_summary(db::Connection& conn, std::uint32_t days, const PowerState& power,
                                          std::optional<double> current_watts, std::int64_t now_ms);

// The newest `limit` samples at or after `since`, oldest first.
db::Result<std::vector<EnergySample>> query_history(db::Connection& conn, std::int64_t since,
                                                    std::uint32_t limit);

db::Result<void> insert_sample(db::Connection& conn, const EnergySample& s);

// The daily roll-up the summary reads in place of a year of samples: one row
// per UTC day, filled from the samples once and kept by an insert trigger.
// Added by the desktop program alone (kelo never changes the schema);
// without it the summary reads the samples themselves. Idempotent; one
// transaction.
db::Result<void> ensure_energy_rollup(db::Connection& conn);

// The only ways samples are deleted: both keep the roll-up (a delete trigger
// would cost a reset seconds under the store lock).
db::Result<void> delete_samples_before(db::Connection& conn, std::int64_t cutoff);
db::Result<void> delete_all_samples(db::Connection& conn);

json::Value to_json(const EnergySummary& s);
json::Value to_json(const EnergySample& s);

}  // namespace energy
