#include "ai/energy_summary.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "activity/column_read.h"
#include "util/try.h"

namespace energy {

namespace column = activity::column;

namespace {

constexpr std::int64_t kDayMs = 86'400'000;
constexpr double kBatteryJoules = 252'000;  // 70 Wh

double round_to(double v, int decimals) {
  const double scale = std::pow(10.0, decimals);
  return std::round(v * scale) / scale;
}

json::Value number(double v) { return std::isfinite(v) ? json::Value(v) : json::Value(nullptr); }

}  // namespace

std::string impact_for(double watts) {
  if (watts < 0.5) return "low";
  if (watts < 2) return "medium";
  return "high";
}

db::Result<EnergySummary> compute_summary(db::Connection& conn, std::uint32_t days, const PowerState& power,
                                          std::optional<double> current_watts, std::int64_t now_ms) {
  EnergySummary s;
  s.window_days = days == 0 ? 1 : std::min<std::uint32_t>(days, 365);
  const std::int64_t since =
      std::max<std::int64_t>(now_ms - static_cast<std::int64_t>(s.window_days) * kDayMs, 0);
  s.on_battery = power.on_battery;
  s.current_battery_pct = power.battery_level;

  auto st = TRY(conn.query(R"sql(
    SELECT COUNT(*), TOTAL(energy_nj), TOTAL(CASE WHEN ai_active != 0 THEN energy_nj ELSE 0 END),
           TOTAL(cpu_time_ms), MAX(power_watts), AVG(CASE WHEN ai_active = 0 THEN power_watts END),
           (SELECT power_watts FROM energy_samples WHERE sampled_at >= ?1 ORDER BY sampled_at DESC LIMIT 1)
    FROM energy_samples WHERE sampled_at >= ?1)sql",
                           since));
  TRY(st.step());
  const std::int64_t count = st.get_int64(0);
  if (count == 0) {
    const double current = current_watts.value_or(0);
    s.current_impact = impact_for(current);
    s.current_power_watts = current;
    s.peak_power_watts = current;
    s.baseline_power_watts = 0.05;
    s.impact_description = "Measuring energy impact\u2026";
    return s;
  }
  const double total_nj = st.get_double(1);
  const double ai_nj = st.get_double(2);
  const double cpu_ms = st.get_double(3);
  const double peak = std::max(0.0, st.get_double(4));
  const double baseline = st.is_null(5) ? 0.05 : st.get_double(5);
  const double current = current_watts.value_or(st.is_null(6) ? 0.0 : st.get_double(6));

  s.current_impact = impact_for(current);
  const double ratio = baseline > 0.001 ? current / baseline : 1;
  const double joules = total_nj / 1e9;
  const char* tail = s.current_impact == "low"
                         ? "Low ({:.2f} W) \u00b7 {:.1f}x baseline ({:.2f} W) \u00b7 Ambient tracking"
                     : s.current_impact == "medium"
                         ? "Medium ({:.2f} W) \u00b7 {:.1f}x baseline ({:.2f} W) \u00b7 Normal activity & UI"
                         : "High ({:.2f} W) \u00b7 {:.1f}x baseline ({:.2f} W) \u00b7 On-device AI active";
  s.impact_description = fmt::format(fmt::runtime(tail), current, ratio, baseline);
  s.current_power_watts = round_to(current, 2);
  s.baseline_power_watts = round_to(baseline, 2);
  s.peak_power_watts = round_to(peak, 2);
  s.battery_used_pct = round_to(std::min(joules / kBatteryJoules * 100, 100.0), 2);
  s.battery_used_mwh = round_to(joules / 3.6, 1);
  s.total_energy_joules = round_to(joules, 1);
  s.total_cpu_time_ms = static_cast<std::uint64_t>(cpu_ms);
  s.ai_energy_pct = total_nj > 0 ? round_to(std::min(ai_nj / total_nj * 100, 100.0), 1) : 0;
  s.samples_count = static_cast<std::uint32_t>(count);
  return s;
}

namespace {

db::Result<EnergySample> read_sample_row(const db::Statement& st) {
  EnergySample s;
  s.id = TRY(column::integer(st, 0));
  s.sampled_at = TRY(column::integer(st, 1));
  s.duration_ms = static_cast<std::uint32_t>(TRY(column::integer(st, 2)));
  s.cpu_time_ms = static_cast<std::uint32_t>(TRY(column::integer(st, 3)));
  s.energy_nj = TRY(column::integer(st, 4));
  s.power_watts = TRY(column::real(st, 5));
  s.impact_level = TRY(column::raw_text(st, 6));
  s.ai_active = TRY(column::flag(st, 7));
  s.on_battery = TRY(column::flag(st, 8));
  s.battery_level = TRY(column::optional_real(st, 9));
  return s;
}

}  // namespace

db::Result<std::vector<EnergySample>> query_history(db::Connection& conn, std::int64_t since,
                                                    std::uint32_t limit) {
  auto st = TRY(conn.query(R"sql(
    SELECT id, sampled_at, duration_ms, cpu_time_ms, energy_nj, power_watts, impact_level, ai_active,
           on_battery, battery_level
    FROM energy_samples WHERE sampled_at >= ?1 ORDER BY sampled_at DESC LIMIT ?2)sql",
                           since, static_cast<std::int64_t>(limit)));
  std::vector<EnergySample> out;
  while (TRY(st.step())) out.push_back(TRY(read_sample_row(st)));
  std::reverse(out.begin(), out.end());
  return out;
}

db::Result<void> insert_sample(db::Connection& conn, const EnergySample& s) {
  return conn.execute(R"sql(
    INSERT INTO energy_samples (sampled_at, duration_ms, cpu_time_ms, energy_nj, power_watts, impact_level,
                                ai_active, on_battery, battery_level)
    VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9))sql",
                      s.sampled_at, static_cast<std::int64_t>(s.duration_ms),
                      static_cast<std::int64_t>(s.cpu_time_ms), s.energy_nj, s.power_watts, s.impact_level,
                      s.ai_active, s.on_battery, s.battery_level);
}

json::Value to_json(const EnergySummary& s) {
  json::Value v = json::Value::object();
  v["currentImpact"] = s.current_impact;
  v["currentPowerWatts"] = number(s.current_power_watts);
  v["baselinePowerWatts"] = number(s.baseline_power_watts);
  v["peakPowerWatts"] = number(s.peak_power_watts);
  v["impactDescription"] = s.impact_description;
  v["batteryUsedPct"] = number(s.battery_used_pct);
  v["batteryUsedMwh"] = number(s.battery_used_mwh);
  v["totalEnergyJoules"] = number(s.total_energy_joules);
  v["totalCpuTimeMs"] = s.total_cpu_time_ms;
  v["aiEnergyPct"] = number(s.ai_energy_pct);
  v["onBattery"] = s.on_battery;
  v["currentBatteryPct"] = s.current_battery_pct ? number(*s.current_battery_pct) : json::Value(nullptr);
  v["samplesCount"] = s.samples_count;
  v["windowDays"] = s.window_days;
  return v;
}

json::Value to_json(const EnergySample& s) {
  json::Value v = json::Value::object();
  v["id"] = s.id;
  v["sampledAt"] = s.sampled_at;
  v["durationMs"] = s.duration_ms;
  v["cpuTimeMs"] = s.cpu_time_ms;
  v["energyNj"] = s.energy_nj;
  v["powerWatts"] = number(s.power_watts);
  v["impactLevel"] = s.impact_level;
  v["aiActive"] = s.ai_active;
  v["onBattery"] = s.on_battery;
  v["batteryLevel"] = s.battery_level ? number(*s.battery_level) : json::Value(nullptr);
  return v;
}

}  // namespace energy
