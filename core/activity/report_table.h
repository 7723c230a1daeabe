// The report columns of every live time entry, held in memory by the desktop
// program so that a report over months sums a few thousand plain rows
// instead of scanning the database again. A table is read in one snapshot
// together with the version that triggers raise on every change of an entry
// or of a project's client, and serves only while that version is unchanged.
// `ReportTables` may be used from any thread, with the caller's connection.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "util/sqlite.h"

namespace activity {

// One live entry as reports read it; keys are numbers into
// `ReportTable::keys`, kNoKey for NULL.
struct ReportTableRow {
  std::int64_t started_at = 0;
  std::int64_t ms = 0;  // ended_at - started_at
  std::int64_t billable = 0;
  std::uint32_t project = 0;
  std::uint32_t category = 0;
  std::uint32_t client = 0;  // of the entry's project
  bool approved = false;     // status 'approved'
  bool pending = false;      // status exactly 'pending'
};

struct ReportTable {
  static constexpr std::uint32_t kNoKey = 0xFFFF'FFFFu;
  std::int64_t version = 0;
  std::vector<ReportTableRow> rows;  // in the order of the report index
  std::vector<std::string> keys;     // ids of projects, categories and clients
};

// Adds, outside the versioned schema, the table `entry_report_version` and
// the triggers that raise its number with every inserted, deleted or changed
// entry (in a column that reports read) and every change of a project's
// client. Only the desktop program calls it; idempotent.
db::Result<void> ensure_report_tracking(db::Connection& conn);

// The latest table, kept between requests.
class ReportTables {
 public:
  // Off until enabled: an offline kelo answers one request and would only
  // pay for reading every entry.
  void enable() { enabled_ = true; }

  // The table of the connection's current data: the kept one while the
  // version is unchanged, else, when `may_load`, a new one. None when off,
  // without the tracking table, when not loaded, or when a row holds values
  // of another kind than the schema's (the reports' own path answers then).
  db::Result<std::shared_ptr<const ReportTable>> current(db::Connection& conn, bool may_load);

 private:
  std::atomic<bool> enabled_ = false;
  std::atomic<std::shared_ptr<const ReportTable>> table_;
};

}  // namespace activity
