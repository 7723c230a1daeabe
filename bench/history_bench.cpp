// The entry history on the one-year database: approving 1,000 entries in one
// call and undoing that approval, and deleting one entry whose category
// carries 50,000 entries (every other entry of the category loses the link,
// all in one transaction) with its undo. The deletion also reports its peak
// memory: the C++ heap (counted by this program's operator new) and SQLite's
// own allocator.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "activity/activity_store.h"
#include "activity/history/approval.h"
#include "activity/history/deletion.h"
#include "activity/history/undo_redo.h"
#include "activity/migrations.h"
#include "activity/report_table.h"
#include "activity/rollups.h"
#include "ai/metrics.h"
#include "one_year_db.h"
#include "util/sqlite.h"

namespace {

std::atomic<std::int64_t> g_heap_now{0};
std::atomic<std::int64_t> g_heap_peak{0};

void count_alloc(void* p) {
  if (p == nullptr) return;
  const auto now = g_heap_now.fetch_add(static_cast<std::int64_t>(malloc_usable_size(p))) +
                   static_cast<std::int64_t>(malloc_usable_size(p));
  auto peak = g_heap_peak.load();
  while (now > peak && !g_heap_peak.compare_exchange_weak(peak, now)) {
  }
}

void count_free(void* p) {
  if (p != nullptr) g_heap_now.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(p)));
}

// Peak bytes above the level at construction, for the C++ heap and SQLite.
struct PeakMemory {
  std::int64_t heap_base = g_heap_now.load();
  PeakMemory() {
    g_heap_peak.store(heap_base);
    sqlite3_memory_highwater(1);
  }
  std::int64_t sqlite_base = sqlite3_memory_used();
  double heap_mb() const { return static_cast<double>(g_heap_peak.load() - heap_base) / (1024.0 * 1024.0); }
  double sqlite_mb() const {
    return static_cast<double>(sqlite3_memory_highwater(0) - sqlite_base) / (1024.0 * 1024.0);
  }
};

constexpr std::int64_t kMinute = 60'000;
constexpr int kApproved = 1000;
constexpr int kCategoryEntries = 50'000;

void must(const db::Result<void>& r, const char* what) {
  if (r) return;
  std::fprintf(stderr, "%s: %s\n", what, r.error().text.c_str());
  std::abort();
}

struct Store {
  std::filesystem::path dir;
  std::optional<activity::ActivityStore> store;
  std::int64_t now = 0;
};

Store open_copy(const char* name) {
  Store s;
  s.dir = std::filesystem::temp_directory_path() / name;
  std::filesystem::remove_all(s.dir);
  std::filesystem::create_directories(s.dir);
  auto conn = db::Connection::open(bench::copy_one_year_db(s.dir.string())).value();
  (void)conn.exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;");
  // What the desktop program adds to the file at every start (the cached
  // file may hold an earlier version's): the query and metrics indexes, and
  // the triggers of the daily roll-up and of the report table. A bulk change
  // pays for each of them on every entry it changes.
  must(activity::ensure_query_indexes(conn), "query indexes");
  must(activity::ensure_rollup_tracking(conn), "roll-up tracking");
  must(activity::ensure_report_tracking(conn), "report tracking");
  must(ai::metrics::ensure_metrics_indexes(conn), "metrics indexes");
  auto store = activity::ActivityStore::from_connection(std::move(conn));
  if (!store) {
    std::fprintf(stderr, "open store: %s\n", store.error().text.c_str());
    std::abort();
  }
  s.store.emplace(std::move(*store));
  s.now = bench::one_year_db().now_ms;
  return s;
}

// Copies the write-ahead log into the database outside the timed part. A
// commit that takes the log past 1,000 pages copies it back (a checkpoint
// of the last few operations' pages); left alone, that lands in every other
// timed operation and the figures measure the log, not the operation.
void checkpoint(activity::ActivityStore& store) {
  must(store.connection.exec("PRAGMA wal_checkpoint(PASSIVE);"), "checkpoint");
}

// The last rows of the tables that an approval and its undo add to and the
// undo leaves as they are: the entries' events and the queued embedding jobs.
struct AddedRows {
  std::int64_t events = 0;
  std::int64_t jobs = 0;
};

AddedRows last_rows(db::Connection& conn) {
  return {conn.query_value<std::int64_t>("SELECT coalesce(max(rowid), 0) FROM entry_events").value(),
          conn.query_value<std::int64_t>("SELECT coalesce(max(rowid), 0) FROM classify_jobs").value()};
}

// Deletes what the iterations added after `last`, outside the timed part, so
// that every iteration approves the same database. Left in place, every
// iteration adds two events to each of the same 1,000 entries: their runs in
// the events' entry index soon cover a page or more each, an approval then
// writes over 1,000 pages and its commit copies the log back, and the
// figures drift upwards with the number of iterations run before them.
void forget_added_rows(activity::ActivityStore& store, const AddedRows& last) {
  must(store.connection.execute("DELETE FROM entry_events WHERE rowid > ?1", last.events), "events");
  must(store.connection.execute("DELETE FROM classify_jobs WHERE rowid > ?1", last.jobs), "jobs");
}

// 1,000 recent entries that are not invoiced, made pending.
struct ApproveFixture {
  Store s;
  std::vector<std::string> ids;
  AddedRows last;
};

ApproveFixture& approve_fixture() {
  static ApproveFixture f = [] {
    ApproveFixture f{open_copy("hourlark-history-bench-approve"), {}, {}};
    auto& conn = f.s.store->connection;
    auto st = conn.query(
                      "SELECT id FROM time_entries WHERE deleted_at IS NULL AND invoice_id IS NULL "
                      "ORDER BY started_at DESC LIMIT ?1",
                      kApproved)
                  .value();
    while (st.step().value_or(false)) f.ids.push_back(st.get<std::string>(0));
    for (const auto& id : f.ids)
      must(conn.execute("UPDATE time_entries SET status = 'pending', approved_by = NULL WHERE id = ?1", id),
           "make pending");
    f.last = last_rows(conn);
    return f;
  }();
  return f;
}

void BM_Approve1000Entries(benchmark::State& state) {
  auto& f = approve_fixture();
  auto& store = *f.s.store;
  std::int64_t now = f.s.now;
  for (auto _ : state) {
    now += kMinute;
    must(activity::history::approve_entries(store, f.ids, "user", now), "approve");
    state.PauseTiming();
    auto undone = activity::history::undo_or_redo(store, true, now + 1);
    if (!undone || !*undone) return state.SkipWithError("undo failed");
    forget_added_rows(store, f.last);
    checkpoint(store);
    state.ResumeTiming();
  }
  state.counters["entries"] = static_cast<double>(f.ids.size());
}
BENCHMARK(BM_Approve1000Entries)->Unit(benchmark::kMillisecond);

void BM_UndoApprovalOf1000Entries(benchmark::State& state) {
  auto& f = approve_fixture();
  auto& store = *f.s.store;
  std::int64_t now = f.s.now + 10'000'000;
  for (auto _ : state) {
    state.PauseTiming();
    now += kMinute;
    forget_added_rows(store, f.last);
    must(activity::history::approve_entries(store, f.ids, "user", now), "approve");
    checkpoint(store);
    state.ResumeTiming();
    auto undone = activity::history::undo_or_redo(store, true, now + 1);
    if (!undone || !*undone)
      return state.SkipWithError(undone ? "nothing to undo" : undone.error().text.c_str());
  }
}
BENCHMARK(BM_UndoApprovalOf1000Entries)->Unit(benchmark::kMillisecond);

// A category of 50,000 pending entries, one of which (with a few segments)
// is the one deleted.
struct DeleteFixture {
  Store s;
  std::vector<std::string> target{"bench-target"};
};

DeleteFixture& delete_fixture() {
  static DeleteFixture f = [] {
    DeleteFixture f{open_copy("hourlark-history-bench-delete")};
    auto& conn = f.s.store->connection;
    auto tx = db::Transaction::begin(conn).value();
    must(conn.execute("INSERT INTO categories (id, name, color, created_at, updated_at) "
                      "VALUES ('bench-cat', 'Bench', '#123456', 1, 1)"),
         "category");
    must(conn.execute(
             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?1) "
             "INSERT INTO time_entries (id, started_at, ended_at, description, category_id, status, source, "
             "created_at, updated_at) "
             "SELECT printf('bench-%08d', i), ?2 + i * 60000, ?2 + i * 60000 + 30000, 'Bench work', "
             "'bench-cat', "
             "'pending', 'auto', 1, 1 FROM n",
             kCategoryEntries - 1, f.s.now + 86'400'000),
         "entries");
    must(conn.execute(
             "INSERT INTO time_entries (id, started_at, ended_at, description, category_id, status, source, "
             "created_at, updated_at) VALUES ('bench-target', ?1, ?2, 'Target', 'bench-cat', 'pending', "
             "'auto', 1, 1)",
             f.s.now - 3'600'000, f.s.now - 600'000),
         "target");
    for (int i = 0; i < 5; ++i)
      must(conn.execute("INSERT INTO segments (app, title, kind, started_at, ended_at, entry_id) "
                        "VALUES ('Editor', 'bench.cpp', 'activity', ?1, ?2, 'bench-target')",
                        f.s.now - 3'600'000 + i * 600'000, f.s.now - 3'600'000 + (i + 1) * 600'000),
           "segments");
    must(tx.commit(), "commit");
    return f;
  }();
  return f;
}

void BM_DeleteEntryOfA50kCategory(benchmark::State& state) {
  auto& f = delete_fixture();
  auto& store = *f.s.store;
  std::int64_t now = f.s.now;
  double heap_mb = 0, sqlite_mb = 0;
  for (auto _ : state) {
    now += kMinute;
    PeakMemory peak;
    must(activity::history::delete_with_undo(store, f.target, std::nullopt, std::nullopt, now), "delete");
    state.PauseTiming();
    heap_mb = std::max(heap_mb, peak.heap_mb());
    sqlite_mb = std::max(sqlite_mb, peak.sqlite_mb());
    auto undone = activity::history::undo_or_redo(store, true, now + 1);
    if (!undone || !*undone) return state.SkipWithError("undo failed");
    checkpoint(store);
    state.ResumeTiming();
  }
  state.counters["peak_heap_MB"] = heap_mb;
  state.counters["peak_sqlite_MB"] = sqlite_mb;
}
BENCHMARK(BM_DeleteEntryOfA50kCategory)->Unit(benchmark::kMillisecond);

void BM_UndoDeleteEntryOfA50kCategory(benchmark::State& state) {
  auto& f = delete_fixture();
  auto& store = *f.s.store;
  std::int64_t now = f.s.now + 10'000'000;
  for (auto _ : state) {
    state.PauseTiming();
    now += kMinute;
    must(activity::history::delete_with_undo(store, f.target, std::nullopt, std::nullopt, now), "delete");
    checkpoint(store);
    state.ResumeTiming();
    auto undone = activity::history::undo_or_redo(store, true, now + 1);
    if (!undone || !*undone)
      return state.SkipWithError(undone ? "nothing to undo" : undone.error().text.c_str());
  }
}
BENCHMARK(BM_UndoDeleteEntryOfA50kCategory)->Unit(benchmark::kMillisecond);

}  // namespace

// Counting replacements of the global allocation functions. They pair with
// each other, so malloc and free are the right calls underneath.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
  void* p = std::malloc(n == 0 ? 1 : n);
  if (p == nullptr) throw std::bad_alloc();
  count_alloc(p);
  return p;
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept {
  count_free(p);
  std::free(p);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }
#pragma GCC diagnostic pop
