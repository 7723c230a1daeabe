/*
 * Stores power samples and sums them up for a window of days. insert_sample writes to
 * energy_samples, and once ensure_energy_rollup has run, a trigger also adds samples from 1970 on
 * to their UTC day in energy_daily. compute_summary takes whole days from that table and the
 * partial first day from the samples, or reads only samples when the table is absent. The trigger
 * covers inserts alone, so the delete functions here correct the daily table themselves; samples
 * deleted by other means would still be counted in it. to_json shapes the results for output.
 */
#include "ai/energy_summary.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "activity/column_read.h"
#include "util/try.h"

namespace energy {

namespace column = activity::column;

namespace {

// The SQL texts spell out the same number, and both must agree on where a day begins.
constexpr std::int64_t kDayMs = 86'400'000;
// A fixed capacity, not that of the machine's own battery, so battery shares are estimates.
constexpr double kBatteryJoules = 252'000;  // 70 Wh

// Halves round away from zero. round_to(1.256, 2) scales to 125.6, rounds to 126 and gives 1.26.
double round_to(double v, int decimals) {
  const double scale = std::pow(10.0, decimals);
  return std::round(v * scale) / scale;
}

// JSON has no NaN or infinity, so these become null.
json::Value number(double v) { return std::isfinite(v) ? json::Value(v) : json::Value(nullptr); }

}  // namespace

// Each limit belongs to the level above it: 0.5 W is medium and 2 W is high.
std::string impact_for(double watts) {
  if (watts < 0.5) return "low";
  if (watts < 2) return "medium";
  return "high";
}

namespace {

// What the summary needs of the window's samples.
struct WindowTotals {
  // Doubles, as SQLite's TOTAL returns them: a large sum loses precision instead of failing as an
  // integer overflow would.
  double count = 0, energy_nj = 0, ai_energy_nj = 0, cpu_time_ms = 0;
  // Empty when no sample supplied a value, since MAX over no rows is NULL.
  std::optional<double> peak_watts;
  // idle_watts is the sum of the readings taken without AI activity; compute_summary divides it by
  // idle_samples to get the mean.
  double idle_samples = 0, idle_watts = 0;
};

// One UTC day's totals per row, the same columns as energy_daily, from the
// samples in [?1, ?2).
constexpr const char* kDailyTotals = R"sql(
    SELECT sampled_at / 86400000, COUNT(*), SUM(energy_nj), SUM(CASE WHEN ai_active != 0 THEN energy_nj ELSE 0 END),
           SUM(cpu_time_ms), MAX(power_watts), SUM(ai_active = 0),
           TOTAL(CASE WHEN ai_active = 0 THEN power_watts ELSE 0 END)
    FROM energy_samples WHERE sampled_at >= ?1 AND sampled_at < ?2 GROUP BY 1)sql";

// Asked on each use, because a database may not have the table yet. ensure_energy_rollup also
// takes its presence to mean that the past has been filled in.
db::Result<bool> has_rollup(db::Connection& conn) {
  return conn.query_value<bool>(
      "SELECT EXISTS (SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = 'energy_daily')");
}

// Sums the samples in [from, to) into new day rows. It is a plain insert without column names, so
// the select must follow the column order of energy_daily, and rows for these days must be gone
// beforehand or the primary key refuses them. The bounds have to fall on day boundaries, or a day
// is summed in part. Days without samples get no row.
db::Result<void> refill_days(db::Connection& conn, std::int64_t from, std::int64_t to) {
  return conn.execute(std::string("INSERT INTO energy_daily ") + kDailyTotals, from, to);
}

// Both totals queries deliver the same seven columns in this order. An aggregate without GROUP BY
// yields one row even over nothing, so the answer of step is not looked at.
db::Result<WindowTotals> read_totals(db::Statement& st) {
  TRY(st.step());
  WindowTotals t;
  t.count = st.get_double(0);
  t.energy_nj = st.get_double(1);
  t.ai_energy_nj = st.get_double(2);
  t.cpu_time_ms = st.get_double(3);
  if (!st.is_null(4)) t.peak_watts = st.get_double(4);
  t.idle_samples = st.get_double(5);
  t.idle_watts = st.get_double(6);
  return t;
}

// Every sample of the window read by the query: the computation the
// roll-up must match, for files the desktop program has not prepared.
db::Result<WindowTotals> totals_from_samples(db::Connection& conn, std::int64_t since) {
  auto st = TRY(conn.query(R"sql(
    SELECT COUNT(*), TOTAL(energy_nj), TOTAL(CASE WHEN ai_active != 0 THEN energy_nj ELSE 0 END),
           TOTAL(cpu_time_ms), MAX(power_watts), TOTAL(ai_active = 0),
           TOTAL(CASE WHEN ai_active = 0 THEN power_watts ELSE 0 END)
    FROM energy_samples WHERE sampled_at >= ?1)sql",
                           since));
  return read_totals(st);
}

// Whole days from the roll-up, the partial first day from its samples.
db::Result<WindowTotals> totals_from_rollup(db::Connection& conn, std::int64_t since) {
  // Rounds up to the first day that starts at or after since. For since = 129,600,000 (noon of day
  // 1) this is day 2, and the samples up to 172,800,000 are read singly. A since at midnight gives
  // its own day and leaves the sample half empty. The rounding needs since to be 0 or more, which
  // compute_summary sees to.
  const std::int64_t first_whole_day = (since + kDayMs - 1) / kDayMs;
  // The halves meet at the start of day ?2, so no sample is counted twice. UNION ALL matters: a
  // plain UNION would merge the partial day with a whole day of equal totals. An empty half adds
  // zeros and a NULL peak, which MAX passes over.
  auto st = TRY(conn.query(R"sql(
    SELECT TOTAL(samples), TOTAL(energy_nj), TOTAL(ai_energy_nj), TOTAL(cpu_time_ms), MAX(peak_watts),
           TOTAL(idle_samples), TOTAL(idle_watts)
    FROM (SELECT samples, energy_nj, ai_energy_nj, cpu_time_ms, peak_watts, idle_samples, idle_watts
          FROM energy_daily WHERE day >= ?2
          UNION ALL
          SELECT COUNT(*), TOTAL(energy_nj), TOTAL(CASE WHEN ai_active != 0 THEN energy_nj ELSE 0 END),
                 TOTAL(cpu_time_ms), MAX(power_watts), TOTAL(ai_active = 0),
                 TOTAL(CASE WHEN ai_active = 0 THEN power_watts ELSE 0 END)
          FROM energy_samples WHERE sampled_at >= ?1 AND sampled_at < ?2 * 86400000))sql",
                           since, first_whole_day));
  return read_totals(st);
}

}  // namespace

// Collects the totals of the window, then derives the figures from unrounded values and rounds
// them only as they are stored. A current_watts from the caller takes precedence over the samples.
db::Result<EnergySummary> compute_summary(db::Connection& conn, std::uint32_t days, const PowerState& power,
                                          std::optional<double> current_watts, std::int64_t now_ms) {
  EnergySummary s;
  // Keeps the window between 1 and 365 days: 0 becomes 1, and 1000 becomes 365.
  s.window_days = days == 0 ? 1 : std::min<std::uint32_t>(days, 365);
  // Floored at 0, where the daily table begins too, so a clock near the epoch gives no negative
  // day.
  const std::int64_t since =
      std::max<std::int64_t>(now_ms - static_cast<std::int64_t>(s.window_days) * kDayMs, 0);
  s.on_battery = power.on_battery;
  s.current_battery_pct = power.battery_level;

  const WindowTotals totals =
      TRY(has_rollup(conn)) ? TRY(totals_from_rollup(conn, since)) : TRY(totals_from_samples(conn, since));
  // Without samples there is no mean or share to work out, so the remaining fields keep their
  // defaults and the caller's reading, or 0, stands for both current and peak.
  if (totals.count == 0) {
    const double current = current_watts.value_or(0);
    s.current_impact = impact_for(current);
    s.current_power_watts = current;
    s.peak_power_watts = current;
    s.baseline_power_watts = 0.05;
    s.impact_description = "Measuring energy impact\u2026";
    return s;
  }
  // With no live reading, the newest sample of the window stands in for it.
  if (!current_watts)
    current_watts =
        TRY(conn.query_optional<double>("SELECT power_watts FROM energy_samples WHERE sampled_at >= ?1 "
                                        "ORDER BY sampled_at DESC LIMIT 1",
                                        since))
            .value_or(0.0);
  const double total_nj = totals.energy_nj;
  // The peak covers stored samples only, so a live reading can lie above it.
  const double peak = std::max(0.0, totals.peak_watts.value_or(0.0));
  // The mean power of samples without AI activity. If AI was active in all of them there is
  // nothing to average, and the same 0.05 W as in the empty case is used.
  const double baseline = totals.idle_samples > 0 ? totals.idle_watts / totals.idle_samples : 0.05;
  const double current = *current_watts;

  s.current_impact = impact_for(current);
  // A baseline of 1 mW or less would blow up the quotient, so the ratio is then given as 1.
  // Otherwise 1.2 W over 0.4 W reads as 3.0x.
  const double ratio = baseline > 0.001 ? current / baseline : 1;
  const double joules = total_nj / 1e9;
  // The text is picked at run time, hence fmt::runtime: the compiler does not check it, and each
  // variant must take current, ratio and baseline in that order. The level comes from the
  // unrounded power, so 0.499 W is shown as "Low (0.50 W)".
  const char* tail = s.current_impact == "low"
                         ? "Low ({:.2f} W) \u00b7 {:.1f}x baseline ({:.2f} W) \u00b7 Ambient tracking"
                     : s.current_impact == "medium"
                         ? "Medium ({:.2f} W) \u00b7 {:.1f}x baseline ({:.2f} W) \u00b7 Normal activity & UI"
                         : "High ({:.2f} W) \u00b7 {:.1f}x baseline ({:.2f} W) \u00b7 On-device AI active";
  s.impact_description = fmt::format(fmt::runtime(tail), current, ratio, baseline);
  s.current_power_watts = round_to(current, 2);
  s.baseline_power_watts = round_to(baseline, 2);
  s.peak_power_watts = round_to(peak, 2);
  // 2,520 J are 1 percent of the assumed capacity. A long window can use more than one charge, so
  // the share stops at 100.
  s.battery_used_pct = round_to(std::min(joules / kBatteryJoules * 100, 100.0), 2);
  // One milliwatt-hour is 3.6 J, so 2,520 J make 700 mWh.
  s.battery_used_mwh = round_to(joules / 3.6, 1);
  s.total_energy_joules = round_to(joules, 1);
  s.total_cpu_time_ms = static_cast<std::uint64_t>(totals.cpu_time_ms);
  // A window whose samples add up to no energy gives 0 instead of dividing by zero.
  s.ai_energy_pct = total_nj > 0 ? round_to(std::min(totals.ai_energy_nj / total_nj * 100, 100.0), 1) : 0;
  s.samples_count = static_cast<std::uint32_t>(totals.count);
  return s;
}

namespace {

// Reads by position, so the order must match the select list in query_history. An error in one
// column ends the whole read.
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

// Returns the newest rows within the limit, oldest first. With samples at 1 to 5 and a limit of 2
// the query yields 5, 4 and the caller gets 4, 5; sorting upwards in SQL would have kept 1 and 2.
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

// The sample's own id is not written; the database assigns one. The roll-up needs no call here,
// since its trigger runs as part of this insert.
db::Result<void> insert_sample(db::Connection& conn, const EnergySample& s) {
  return conn.execute(R"sql(
    INSERT INTO energy_samples (sampled_at, duration_ms, cpu_time_ms, energy_nj, power_watts, impact_level,
                                ai_active, on_battery, battery_level)
    VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9))sql",
                      s.sampled_at, static_cast<std::int64_t>(s.duration_ms),
                      static_cast<std::int64_t>(s.cpu_time_ms), s.energy_nj, s.power_watts, s.impact_level,
                      s.ai_active, s.on_battery, s.battery_level);
}

// Does nothing once the table exists. Table, trigger and first fill therefore share one savepoint:
// a table left behind without its past would be taken for complete on the next call.
db::Result<void> ensure_energy_rollup(db::Connection& conn) {
  if (TRY(has_rollup(conn))) return {};
  auto sp = TRY(db::Savepoint::begin(conn, "energy_rollup"));
  // The trigger has to compute the same columns as kDailyTotals, or a day summed again would
  // differ from one that grew by inserts. Its WHEN clause is needed because integer division cuts
  // towards zero: a sample at -1 would otherwise land in day 0. The fill below writes to
  // energy_daily, not to energy_samples, so it does not fire the trigger.
  TRY(conn.exec(R"sql(
    CREATE TABLE energy_daily (
      day INTEGER PRIMARY KEY,
      samples INTEGER NOT NULL,
      energy_nj INTEGER NOT NULL,
      ai_energy_nj INTEGER NOT NULL,
      cpu_time_ms INTEGER NOT NULL,
      peak_watts REAL,
      idle_samples INTEGER NOT NULL,
      idle_watts REAL NOT NULL
    );
    CREATE TRIGGER energy_daily_insert AFTER INSERT ON energy_samples WHEN new.sampled_at >= 0 BEGIN
      INSERT INTO energy_daily (day, samples, energy_nj, ai_energy_nj, cpu_time_ms, peak_watts, idle_samples,
                                idle_watts)
      VALUES (new.sampled_at / 86400000, 1, new.energy_nj,
              CASE WHEN new.ai_active != 0 THEN new.energy_nj ELSE 0 END, new.cpu_time_ms, new.power_watts,
              new.ai_active = 0, CASE WHEN new.ai_active = 0 THEN new.power_watts ELSE 0 END)
      ON CONFLICT (day) DO UPDATE SET
        samples = samples + 1,
        energy_nj = energy_nj + excluded.energy_nj,
        ai_energy_nj = ai_energy_nj + excluded.ai_energy_nj,
        cpu_time_ms = cpu_time_ms + excluded.cpu_time_ms,
        peak_watts = max(peak_watts, excluded.peak_watts),
        idle_samples = idle_samples + excluded.idle_samples,
        idle_watts = idle_watts + excluded.idle_watts;
    END;
  )sql"));
  // Samples before 1970 fall in no window, so they are left out here too.
  TRY(refill_days(conn, 0, INT64_MAX));
  return sp.release();
}

// Deletes samples older than the cutoff, which itself stays, and brings the daily table into line
// within the same savepoint.
db::Result<void> delete_samples_before(db::Connection& conn, std::int64_t cutoff) {
  auto sp = TRY(db::Savepoint::begin(conn, "energy_delete"));
  TRY(conn.execute("DELETE FROM energy_samples WHERE sampled_at < ?1", cutoff));
  // A cutoff of 0 or less removes only samples from before 1970, which the daily table does not
  // hold.
  if (cutoff > 0 && TRY(has_rollup(conn))) {
    // Days wholly before the cutoff go; the day it cuts is summed again.
    const std::int64_t cut_day = cutoff / kDayMs;
    // The cut day goes as well, because refill_days inserts it anew. A cutoff of 200,000,000 lies
    // in day 2: days 0 to 2 are dropped, then day 2 is summed from the samples left in 172,800,000
    // to 259,200,000. If none are left, it gets no row.
    TRY(conn.execute("DELETE FROM energy_daily WHERE day <= ?1", cut_day));
    TRY(refill_days(conn, cut_day * kDayMs, (cut_day + 1) * kDayMs));
  }
  return sp.release();
}

db::Result<void> delete_all_samples(db::Connection& conn) {
  auto sp = TRY(db::Savepoint::begin(conn, "energy_delete"));
  TRY(conn.exec("DELETE FROM energy_samples;"));
  // The emptied table stays in place, so the trigger starts new days with the next insert.
  if (TRY(has_rollup(conn))) TRY(conn.exec("DELETE FROM energy_daily;"));
  return sp.release();
}

// Floating-point fields pass through number, so a value that is not finite becomes null and the
// key remains.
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
  // Null here means that no battery level is known, as distinct from a level of 0.
  v["currentBatteryPct"] = s.current_battery_pct ? number(*s.current_battery_pct) : json::Value(nullptr);
  v["samplesCount"] = s.samples_count;
  v["windowDays"] = s.window_days;
  return v;
}

// The same rules for a single sample, whose power is passed on unrounded, unlike the summary's.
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
