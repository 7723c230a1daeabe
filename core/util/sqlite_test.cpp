/*
 * Exercises the wrapper against real database files, each test in a temporary directory of its
 * own. The directory is declared before the connection, so the connection closes before the
 * directory object goes away. Several tests rely on inner scopes: leaving one runs the destructor
 * of a guard, statement or connection, and the checks after it look at what that left behind.
 */
#include "util/sqlite.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>

#include "testing/temp_dir.h"

namespace {

using db::Connection;

TEST(Sqlite, PragmasAndTypedRoundTrip) {
  testing_support::TempDir dir;
  auto conn = Connection::open(dir.file("t.db"));
  ASSERT_TRUE(conn) << conn.error();
  EXPECT_EQ(conn->query_value<int>("PRAGMA foreign_keys").value(), 1);
  EXPECT_EQ(conn->query_value<int>("PRAGMA recursive_triggers").value(), 1);
  EXPECT_EQ(conn->query_value<int>("PRAGMA busy_timeout").value(), 5000);

  ASSERT_TRUE(conn->exec("CREATE TABLE t (a, b, c, d, e)"));
  // One value for each storage class: NULL, an integer too wide for 32 bits, a real, a text with a
  // two-byte UTF-8 character, and an empty blob.
  ASSERT_TRUE(conn->execute("INSERT INTO t VALUES (?1, ?2, ?3, ?4, ?5)", std::nullopt, std::int64_t{1} << 62,
                            2.5, std::string("h\xc3\xa9"), db::Blob{}));
  auto st = conn->query("SELECT a, b, c, d, e, typeof(e), length(e) FROM t");
  ASSERT_TRUE(st);
  ASSERT_TRUE(st->step().value());
  EXPECT_EQ(st->get<std::optional<std::int64_t>>(0), std::nullopt);
  EXPECT_EQ(st->get<std::int64_t>(1), std::int64_t{1} << 62);
  EXPECT_EQ(st->get<double>(2), 2.5);
  EXPECT_EQ(st->get<std::string>(3), "h\xc3\xa9");
  // An empty blob is stored as a zero-length blob, not NULL.
  EXPECT_EQ(st->get<std::string>(5), "blob");
  EXPECT_EQ(st->get<int>(6), 0);
  // The table has one row, so the second step reports the end.
  EXPECT_FALSE(st->step().value());
}

TEST(Sqlite, ErrorsAreDisplayTexts) {
  testing_support::TempDir dir;
  auto conn = Connection::open(dir.file("t.db"));
  ASSERT_TRUE(conn);
  // WHERE 0 is false for the only candidate row, so the statement succeeds and returns nothing;
  // query_value turns that into an error.
  auto missing = conn->query_value<int>("SELECT 1 WHERE 0");
  EXPECT_EQ(missing.error(), "Query returned no rows");
  auto bad = conn->prepare("SELECT nope FROM nowhere");
  EXPECT_EQ(bad.error(), "no such table: nowhere");
  // ReadWrite does not pass the create flag, so a missing file is an error and not a new database.
  auto nofile = Connection::open(dir.file("absent.db"), Connection::Mode::ReadWrite);
  EXPECT_EQ(nofile.error(), "unable to open database file");
}

// Where each error is made: code decides on the kind, users read the text,
// which stays SQLite's own message unless a needed row was missing.
TEST(Sqlite, ErrorsCarryTheirKindBesideTheDisplayText) {
  testing_support::TempDir dir;
  auto conn = Connection::open(dir.file("t.db"));
  ASSERT_TRUE(conn);
  ASSERT_TRUE(conn->exec("CREATE TABLE t (a INTEGER UNIQUE, b BLOB)"));
  // The row the cases build on: inserting 1 again breaks the UNIQUE constraint, and asking for 2
  // finds nothing.
  ASSERT_TRUE(conn->execute("INSERT INTO t (a) VALUES (1)"));
  // A few pages more than the table needs: a large blob cannot fit.
  ASSERT_TRUE(conn->query_value<int>("PRAGMA max_page_count = 8"));
  struct Case {
    const char* name;
    db::Result<void> result;
    db::ErrorKind kind;
    const char* text;
  };
  // Drops the value so that the result fits the table's Result<void>; the error is passed on with
  // its kind.
  auto no_row_value = [&]() -> db::Result<void> {
    auto r = conn->query_value<int>("SELECT a FROM t WHERE a = 2");
    if (!r) return std::unexpected(r.error());
    return {};
  };
  // The calls run in the order listed while the array is built, before any check. The last binds
  // 64 * 1024 = 65536 bytes, while eight pages of 4096 bytes hold 32768.
  const Case cases[] = {
      {"no row for a value", no_row_value(), db::ErrorKind::NoRows, "Query returned no rows"},
      {"failed prepare", conn->execute("SELECT nope FROM nowhere"), db::ErrorKind::Failed,
       "no such table: nowhere"},
      {"failed step", conn->execute("INSERT INTO t (a) VALUES (?1)", 1), db::ErrorKind::Failed,
       "UNIQUE constraint failed: t.a"},
      {"failed exec", conn->exec("INSERT INTO nowhere VALUES (1)"), db::ErrorKind::Failed,
       "no such table: nowhere"},
      {"full", conn->execute("INSERT INTO t (a, b) VALUES (2, zeroblob(?1))", 64 * 1024), db::ErrorKind::Full,
       "database or disk is full"},
  };
  for (const Case& c : cases) {
    ASSERT_FALSE(c.result) << c.name;
    // Compares kind and text together, since the right side is an Error and not a bare string.
    EXPECT_EQ(c.result.error(), db::Error(c.kind, c.text)) << c.name;
    EXPECT_EQ(c.result.error().is_no_rows(), c.kind == db::ErrorKind::NoRows) << c.name;
  }
  // The insert of a = 2 above failed, so the row is still missing here.
  EXPECT_EQ(conn->query_optional<int>("SELECT a FROM t WHERE a = 2").value(), std::nullopt)
      << "an optional read finds no error in a missing row";
}

TEST(Sqlite, TransactionAndSavepointRollBackUnlessFinished) {
  testing_support::TempDir dir;
  auto conn = Connection::open(dir.file("t.db"));
  ASSERT_TRUE(conn);
  ASSERT_TRUE(conn->exec("CREATE TABLE t (a INTEGER)"));
  {
    // Never committed: the end of the block destroys the guard, which rolls the insert back, and
    // the count below is 0.
    auto tx = db::Transaction::begin(*conn);
    ASSERT_TRUE(tx);
    ASSERT_TRUE(conn->execute("INSERT INTO t VALUES (1)"));
  }
  EXPECT_EQ(conn->query_value<int>("SELECT count(*) FROM t").value(), 0);
  {
    // Begun outside a transaction, so its release is the commit and the row stays.
    auto sp = db::Savepoint::begin(*conn, "history");
    ASSERT_TRUE(sp);
    ASSERT_TRUE(conn->execute("INSERT INTO t VALUES (2)"));
    ASSERT_TRUE(sp->release());
  }
  EXPECT_EQ(conn->query_value<int>("SELECT count(*) FROM t").value(), 1);
  EXPECT_TRUE(conn->autocommit());
}

// A deferred foreign key is checked at commit, and the release of an outermost savepoint is one.
// That makes RELEASE fail although the INSERT succeeded.
TEST(Sqlite, FailedReleaseRollsBackToAutocommit) {
  testing_support::TempDir dir;
  auto conn = Connection::open(dir.file("t.db"));
  ASSERT_TRUE(conn);
  ASSERT_TRUE(
      conn->exec("CREATE TABLE p (id INTEGER PRIMARY KEY);"
                 "CREATE TABLE c (p INTEGER REFERENCES p(id) DEFERRABLE INITIALLY DEFERRED);"));
  {
    auto sp = db::Savepoint::begin(*conn, "history");
    ASSERT_TRUE(sp);
    // Table p is empty, so 7 has no parent row.
    ASSERT_TRUE(conn->execute("INSERT INTO c VALUES (7)"));
    auto r = sp->release();
    EXPECT_EQ(r.error(), "FOREIGN KEY constraint failed");
  }
  // The failed release has already rolled back and spent the guard; without that the connection
  // would still be inside the transaction and the row would be counted.
  EXPECT_TRUE(conn->autocommit());
  EXPECT_EQ(conn->query_value<int>("SELECT count(*) FROM c").value(), 0);
}

}  // namespace

namespace {

// A text prepared again is the same statement, fresh: reset, no bindings;
// one in use is never lent twice; a statement may outlive its connection.
TEST(Sqlite, StatementsOfATextAreReusedFresh) {
  testing_support::TempDir dir;
  auto conn = Connection::open(dir.file("t.db")).value();
  ASSERT_TRUE(conn.exec("CREATE TABLE t (a); INSERT INTO t VALUES (1), (2), (3);"));
  // The second column returns the parameter itself, so a binding left from an earlier use would
  // show in the result.
  const char* sql = "SELECT a, ?1 FROM t ORDER BY a";
  sqlite3_stmt* first = nullptr;
  {
    auto st = conn.query(sql, std::int64_t{7}).value();
    first = st.handle();
    ASSERT_TRUE(st.step().value());  // left mid-way, holding a read
  }
  // The block above gave its statement back, so this takes that same handle out of the cache.
  auto again = conn.prepare(sql).value();
  EXPECT_EQ(again.handle(), first);
  EXPECT_EQ(sqlite3_stmt_busy(again.handle()), 0) << "reset when it came back";
  // The slot is empty while `again` holds the handle, so the text is compiled a second time.
  auto twice = conn.prepare(sql).value();
  EXPECT_NE(twice.handle(), first) << "in use: a copy of its own";
  ASSERT_TRUE(again.step().value());
  EXPECT_EQ(again.get<std::int64_t>(0), 1) << "starts from the first row";
  EXPECT_TRUE(again.is_null(1)) << "no binding left behind";

  // Still out when the connection is destroyed in the next block. It can be stepped afterwards
  // because sqlite3_close_v2 keeps the handle alive until its statements are finalized.
  auto survivor = conn.prepare("SELECT count(*) FROM t").value();
  { Connection gone = std::move(conn); }
  // The connection closes for good once `survivor` is finalized (ASan checks).
  (void)survivor.step();
}

// Other threads read the log's length; the commit that makes it long still
// checkpoints, as SQLite's own automatic checkpoint did.
TEST(Sqlite, WatchedLogReportsItsLengthAndStillCheckpointsWhenLong) {
  testing_support::TempDir dir;
  const std::string path = dir.file("t.db");
  auto conn = Connection::open(path).value();
  // The truncating checkpoint moves the table into the main file and empties the log, so both
  // sizes start from a known state.
  ASSERT_TRUE(conn.exec("PRAGMA journal_mode=WAL; CREATE TABLE t (b); PRAGMA wal_checkpoint(TRUNCATE);"));
  auto frames = conn.watch_log();
  EXPECT_EQ(conn.watch_log(), frames) << "installed once";
  // The hook holds the counter's address, which has to survive the move of the connection.
  Connection moved = std::move(conn);
  const auto before = std::filesystem::file_size(path);

  // At 4096 bytes a page the blob takes at least 600 frames, below the limit of 1000, so the main
  // file must not grow yet.
  ASSERT_TRUE(moved.execute("INSERT INTO t VALUES (zeroblob(600 * 4096))"));
  EXPECT_GE(frames->load(), 600);
  EXPECT_LT(frames->load(), Connection::kAutoCheckpointFrames);
  EXPECT_EQ(std::filesystem::file_size(path), before) << "a short log waits for a checkpoint";

  // Adds at least 500 frames to the 600 in the log. The total of 1100 or more passes 1000, and the
  // hook checkpoints within this commit.
  ASSERT_TRUE(moved.execute("INSERT INTO t VALUES (zeroblob(500 * 4096))"));
  // The hook stores the length before it checkpoints, so the counter still shows the long log.
  EXPECT_GE(frames->load(), Connection::kAutoCheckpointFrames);
  EXPECT_GT(std::filesystem::file_size(path), before + 1000 * 4096) << "the long log was copied back";
}

}  // namespace
