// Test support: a fresh activity.db in its own temporary directory, opened as
// the store connection is (WAL), migrated to the current schema version and
// with the stopwatch tables, ready for a store test. Tests only.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "activity/migrations.h"
#include "activity/schema.h"
#include "testing/temp_dir.h"
#include "util/sqlite.h"

namespace testing_support {

// Opens `path` (creating it) and brings it to `version`; aborts the test
// binary on failure, since no test can run without its database.
inline db::Connection open_test_db(const std::string& path,
                                   int version = activity::kSchemaVersion) {
  auto conn = db::Connection::open(path);
  if (!conn) {
    ADD_FAILURE() << "open " << path << ": " << conn.error();
    std::abort();
  }
  auto check = [&](db::Result<void> r, const char* what) {
    if (r) return;
    ADD_FAILURE() << what << ": " << r.error();
    std::abort();
  };
  check(conn->exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"), "pragmas");
  activity::MigrationOptions options;
  options.target_version = version;
  check(activity::migrate(*conn, options), "migrate");
  if (version == activity::kSchemaVersion)
    check(activity::create_stopwatch_tables(*conn), "stopwatch tables");
  return std::move(*conn);
}

// A temporary directory holding a migrated activity.db and a connection to it.
// Open more connections to the same file with `path()`.
class TestDb {
 public:
  explicit TestDb(int version = activity::kSchemaVersion)
      : path_(dir_.file("activity.db")), conn_(open_test_db(path_, version)) {}

  db::Connection& conn() { return conn_; }
  const std::string& path() const { return path_; }
  const TempDir& dir() const { return dir_; }

 private:
  TempDir dir_;  // declared first: outlives the connection
  std::string path_;
  db::Connection conn_;
};

}  // namespace testing_support
