/*
 * Creates the stopwatch tables with IF NOT EXISTS, so a repeated run keeps the rows already there
 * and leaves an existing table's columns as they are.
 */
#include "activity/schema.h"

namespace activity {

db::Result<void> create_stopwatch_tables(db::Connection& conn) {
  return conn.exec(R"sql(
    CREATE TABLE IF NOT EXISTS timers (
      id TEXT PRIMARY KEY,
      label TEXT NOT NULL,
      accumulated_ms INTEGER NOT NULL,
      started_at INTEGER,
      created_at INTEGER NOT NULL
    );
    CREATE TABLE IF NOT EXISTS settings (
      key TEXT PRIMARY KEY,
      value TEXT NOT NULL
    );
  )sql");
}

}  // namespace activity
