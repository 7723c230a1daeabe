// Test support: a fresh activity.db in its own temporary directory, opened as
// the store connection is (WAL), at the current schema version with the
// stopwatch tables, ready for a store test. Tests only; any thread.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <type_traits>

#include "activity/migrations.h"
#include "activity/schema.h"
#include "testing/temp_dir.h"
#include "util/sqlite.h"

namespace testing_support {

namespace test_db_detail {

// No test can run without its database: stop the binary with the reason.
template <class T>
T must(db::Result<T> r, const char* what) {
  if (!r) {
    ADD_FAILURE() << what << ": " << r.error();
    std::abort();
  }
  if constexpr (!std::is_void_v<T>) return std::move(*r);
}

inline db::Connection open_store_connection(const std::string& path) {
  auto conn = must(db::Connection::open(path), "open test database");
  must(conn.exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"), "pragmas");
  return conn;
}

// The file that every current-version test database is copied from. Running
// the migrations costs tens of milliseconds of fsyncs; copying their result
// costs almost nothing, and the bytes are the same.
inline const std::string& template_path() {
  static TempDir dir;
  static const std::string path = [] {
    std::string p = dir.file("template.db");
    db::Connection conn = open_store_connection(p);
    must(activity::migrate(conn), "migrate");
    must(activity::ensure_query_indexes(conn), "query indexes");
    must(activity::create_stopwatch_tables(conn), "stopwatch tables");
    must(conn.exec("PRAGMA wal_checkpoint(TRUNCATE);"), "checkpoint");
    return p;
  }();
  return path;
}

}  // namespace test_db_detail

// Runs the real migrations on a new file at `path` up to `version`; for
// fixtures of older versions (add old-form rows, then call activity::migrate).
inline db::Connection migrated_test_db(const std::string& path, int version) {
  using namespace test_db_detail;
  db::Connection conn = open_store_connection(path);
  activity::MigrationOptions options;
  options.target_version = version;
  must(activity::migrate(conn, options), "migrate");
  if (version >= activity::kSchemaVersion) must(activity::create_stopwatch_tables(conn), "stopwatch tables");
  return conn;
}

// A new database at `path` at `version` (default: current, with the stopwatch
// tables and the default categories).
inline db::Connection open_test_db(const std::string& path, int version = activity::kSchemaVersion) {
  using namespace test_db_detail;
  if (version != activity::kSchemaVersion) return migrated_test_db(path, version);
  std::filesystem::copy_file(template_path(), path);
  return open_store_connection(path);
}

// A temporary directory holding a current activity.db and a connection to it.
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
