// Fuzz target: a projects CSV file as a user could pick it, through the whole
// import on a migrated in-memory database (each input rolled back after).
// Every row is either created or skipped with a note, and the report counts
// exactly the projects and clients that were written.
#include <cstddef>
#include <cstdint>

#include "activity/migrations.h"
#include "fuzz_support.h"
#include "projects/csv_import.h"
#include "util/sqlite.h"

namespace {

db::Connection& database() {
  static db::Connection conn = [] {
    auto opened = db::Connection::open(":memory:");
    fuzz::require(opened.has_value());
    fuzz::require(activity::migrate(*opened).has_value());
    return std::move(*opened);
  }();
  return conn;
}

std::int64_t count(db::Connection& conn, const char* sql) {
  auto n = conn.query_value<std::int64_t>(sql);
  fuzz::require(n.has_value());
  return *n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  db::Connection& conn = database();
  const std::int64_t projects_before = count(conn, "SELECT count(*) FROM projects");
  const std::int64_t clients_before = count(conn, "SELECT count(*) FROM clients");
  fuzz::require(conn.exec("SAVEPOINT fuzz").has_value());

  auto report = projects::import_projects_csv(conn, fuzz::as_text(data, size), 1'750'000'000'000);
  if (report) {
    fuzz::require(count(conn, "SELECT count(*) FROM projects") - projects_before == report->created);
    fuzz::require(count(conn, "SELECT count(*) FROM clients") - clients_before == report->clients_created);
  }

  fuzz::require(conn.exec("ROLLBACK TO fuzz; RELEASE fuzz").has_value());
  return 0;
}
