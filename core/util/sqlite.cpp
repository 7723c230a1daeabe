/*
 * Wraps SQLite handles so that every failed call becomes an Error holding a kind and a copied
 * message. A connection and the statements it lends share one StatementCache: prepare takes an
 * idle statement out of it, and give_back returns it or finalizes it. Closing a connection marks
 * the cache closed before dropping it, which tells statements still out not to touch their slot.
 * Transaction and Savepoint run plain SQL through exec and clear their connection pointer once
 * finished, so their destructors then do nothing.
 */
#include "util/sqlite.h"

#include <sqlite3.h>

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace db {

namespace {

// The kind of a failed call by its primary result code (extended codes are on).
ErrorKind kind_of(int rc) { return (rc & 0xff) == SQLITE_FULL ? ErrorKind::Full : ErrorKind::Failed; }

// Without a message the text comes from the handle, or from the bare code when there is no handle.
// SQLite may overwrite its message on the next call, so the Error takes a copy at once.
Error failure(sqlite3* db, int rc, const char* message = nullptr) {
  if (message == nullptr) message = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  return {kind_of(rc), message};
}

}  // namespace

namespace detail {

// The idle statements of one connection by their text. Shared with the
// statements it lent out, so that one that outlives its connection still
// finds it, learns that it is closed and finalizes itself.
struct StatementCache {
  // Lent statements hold pointers to these vectors. Rehashing an unordered_map does not move its
  // elements, and entries are erased only in close(), so the pointers hold while `open` is true.
  // An entry stays in place when its vector is empty because its statement is out.
  std::unordered_map<std::string, std::vector<sqlite3_stmt*>> idle;
  bool open = true;

  // One idle copy per text is enough for the sequential use of a connection;
  // a text used twice at once gets a second copy that is finalized after use.
  static constexpr std::size_t kIdlePerText = 1;

  void close() {
    open = false;
    for (auto& [sql, statements] : idle)
      for (sqlite3_stmt* st : statements) sqlite3_finalize(st);
    // From here on the slot pointers of lent statements dangle; `open` is what keeps them from
    // being followed.
    idle.clear();
  }
};

}  // namespace detail

// ---- Statement ----

Statement::Statement(Statement&& o) noexcept
    : db_(std::exchange(o.db_, nullptr)),
      stmt_(std::exchange(o.stmt_, nullptr)),
      home_(std::move(o.home_)),
      slot_(std::exchange(o.slot_, nullptr)) {}

Statement& Statement::operator=(Statement&& o) noexcept {
  if (this != &o) {
    // The statement held so far must go home before its handle and slot are overwritten, or it
    // would leak.
    give_back();
    db_ = std::exchange(o.db_, nullptr);
    stmt_ = std::exchange(o.stmt_, nullptr);
    home_ = std::move(o.home_);
    slot_ = std::exchange(o.slot_, nullptr);
  }
  return *this;
}

Statement::~Statement() { give_back(); }

// Taking stmt_ out first makes a second call, or one on a moved-from object, do nothing.
void Statement::give_back() {
  sqlite3_stmt* st = std::exchange(stmt_, nullptr);
  if (st == nullptr) return;
  // The order of the tests matters: slot_ may be followed only while the cache is open. With two
  // copies of one text out, the first to return fills the slot (size 0 to 1) and the second finds
  // 1 < 1 false and is finalized.
  if (home_ && home_->open && slot_->size() < detail::StatementCache::kIdlePerText) {
    // Reset ends any read the statement still held; no binding stays behind.
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    slot_->push_back(st);
  } else {
    sqlite3_finalize(st);
  }
  home_.reset();
  slot_ = nullptr;
}

Result<void> Statement::check(int rc) {
  if (rc == SQLITE_OK) return {};
  return std::unexpected(failure(db_, rc));
}

Result<void> Statement::bind(int index, std::nullopt_t) { return check(sqlite3_bind_null(stmt_, index)); }

Result<void> Statement::bind(int index, std::int64_t v) { return check(sqlite3_bind_int64(stmt_, index, v)); }

Result<void> Statement::bind(int index, double v) { return check(sqlite3_bind_double(stmt_, index, v)); }

Result<void> Statement::bind(int index, std::string_view v) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the caller's buffer may go
  // away before the step.
  return check(sqlite3_bind_text64(stmt_, index, v.data(), v.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}

Result<void> Statement::bind(int index, std::span<const std::uint8_t> v) {
  // An empty span may have a null data pointer, which sqlite3_bind_blob64 would bind as NULL.
  if (v.empty()) return check(sqlite3_bind_zeroblob(stmt_, index, 0));
  return check(sqlite3_bind_blob64(stmt_, index, v.data(), v.size(), SQLITE_TRANSIENT));
}

// Sends each alternative to its typed overload; monostate ends up as a NULL binding.
Result<void> Statement::bind(int index, const Value& v) {
  return std::visit(
      [&](const auto& x) -> Result<void> {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, Blob>)
          return bind(index, std::span<const std::uint8_t>(x));
        else
          return bind(index, x);
      },
      v);
}

Result<bool> Statement::step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  return std::unexpected(failure(db_, rc));
}

Result<void> Statement::run() {
  for (;;) {
    auto r = step();
    if (!r) return std::unexpected(r.error());
    if (!*r) return {};
  }
}

Result<void> Statement::reset() {
  // The result is dropped because sqlite3_reset repeats the error of the last step, which is no
  // failure of the reset itself.
  sqlite3_reset(stmt_);
  return check(sqlite3_clear_bindings(stmt_));
}

int Statement::column_count() const { return sqlite3_column_count(stmt_); }

std::string Statement::column_name(int i) const {
  const char* n = sqlite3_column_name(stmt_, i);
  return n ? n : "";
}

bool Statement::is_null(int i) const { return sqlite3_column_type(stmt_, i) == SQLITE_NULL; }

std::int64_t Statement::get_int64(int i) const { return sqlite3_column_int64(stmt_, i); }

double Statement::get_double(int i) const { return sqlite3_column_double(stmt_, i); }

std::string Statement::get_text(int i) const {
  // The text must be fetched before its size: this call may convert the cell to UTF-8, and
  // sqlite3_column_bytes then counts the converted bytes. Using that count also keeps embedded
  // NULs.
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
  if (p == nullptr) return {};
  return std::string(p, static_cast<size_t>(sqlite3_column_bytes(stmt_, i)));
}

Blob Statement::get_blob(int i) const {
  const auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, i));
  int n = sqlite3_column_bytes(stmt_, i);
  // SQLite returns a null pointer for a zero-length blob as well as for NULL, so both read as an
  // empty Blob; is_null tells them apart.
  if (p == nullptr || n <= 0) return {};
  return Blob(p, p + n);
}

Value Statement::get_value(int i) const {
  // The type is asked before any read, since a converting read can make it undefined.
  switch (sqlite3_column_type(stmt_, i)) {
    case SQLITE_INTEGER:
      return get_int64(i);
    case SQLITE_FLOAT:
      return get_double(i);
    case SQLITE_TEXT:
      return get_text(i);
    case SQLITE_BLOB:
      return get_blob(i);
    default:
      return std::monostate{};
  }
}

// ---- Connection ----

Result<Connection> Connection::open(const std::string& path, Mode mode) {
  // No per-connection mutex: every connection is used by one thread at a time
  // under the lock of its owner.
  int flags = SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
  switch (mode) {
    case Mode::ReadWriteCreate:
      flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
      break;
    case Mode::ReadWrite:
      flags |= SQLITE_OPEN_READWRITE;
      break;
    case Mode::ReadOnly:
      flags |= SQLITE_OPEN_READONLY;
      break;
  }
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
  // SQLite usually hands out a handle even when opening fails. Wrapping it before the check gets
  // it closed on each return path, after the error text has been copied from it.
  Connection conn(raw);
  if (rc != SQLITE_OK) return std::unexpected(failure(raw, rc));
  sqlite3_extended_result_codes(raw, 1);
  if (auto r = conn.exec("PRAGMA foreign_keys = ON; PRAGMA recursive_triggers = ON;"); !r)
    return std::unexpected(r.error());
  sqlite3_busy_timeout(raw, 5000);
  return conn;
}

Connection::Connection(sqlite3* db) : db_(db), cache_(std::make_shared<detail::StatementCache>()) {}

// The counter lives on the heap, so the address registered with the log hook stays valid when the
// connection moves.
Connection::Connection(Connection&& o) noexcept
    : db_(std::exchange(o.db_, nullptr)),
      cache_(std::move(o.cache_)),
      log_frames_(std::move(o.log_frames_)) {}

Connection& Connection::operator=(Connection&& o) noexcept {
  if (this != &o) {
    close();
    db_ = std::exchange(o.db_, nullptr);
    cache_ = std::move(o.cache_);
    log_frames_ = std::move(o.log_frames_);
  }
  return *this;
}

Connection::~Connection() { close(); }

// Works on an empty or moved-from connection too: cache and counter are tested, and
// sqlite3_close_v2 accepts null.
void Connection::close() {
  if (cache_) cache_->close();
  cache_.reset();
  // The hook points at the counter; a statement still lent out keeps the
  // handle alive past this point.
  if (log_frames_ && db_ != nullptr) sqlite3_wal_hook(db_, nullptr, nullptr);
  log_frames_.reset();
  // Closes once the last statement lent out is finalized.
  sqlite3_close_v2(std::exchange(db_, nullptr));
}

Result<void> Connection::exec(std::string_view sql) {
  // sqlite3_exec needs a terminating NUL, which a string_view does not promise.
  std::string text(sql);
  char* err = nullptr;
  int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &err);
  if (rc == SQLITE_OK) return {};
  // Copies the message before it is freed; a null `err` falls back to the handle's own message.
  Error e = failure(db_, rc, err);
  sqlite3_free(err);
  return std::unexpected(std::move(e));
}

// Lends the idle statement of this text if there is one, else compiles a new one. A popped
// statement is out of the vector, so it cannot be lent twice.
Result<Statement> Connection::prepare(std::string_view sql) {
  std::vector<sqlite3_stmt*>* slot = nullptr;
  if (cache_) {
    const std::string key(sql);
    auto it = cache_->idle.find(key);
    // Once kCachedTexts (128) texts have entries, a 129th gets no slot: its statement is compiled
    // each time and finalized after use, while the known texts go on being reused.
    if (it == cache_->idle.end() && cache_->idle.size() < kCachedTexts)
      it = cache_->idle.emplace(key, std::vector<sqlite3_stmt*>{}).first;
    if (it != cache_->idle.end()) {
      slot = &it->second;
      if (!slot->empty()) {
        sqlite3_stmt* st = slot->back();
        slot->pop_back();
        return Statement(db_, st, cache_, slot);
      }
    }
  }
  sqlite3_stmt* stmt = nullptr;
  // The flag tells SQLite that the statement is likely to be kept for long.
  const unsigned flags = slot ? SQLITE_PREPARE_PERSISTENT : 0;
  int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), flags, &stmt, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(stmt);
    return std::unexpected(failure(db_, rc));
  }
  if (slot) return Statement(db_, stmt, cache_, slot);
  return Statement(db_, stmt);
}

std::int64_t Connection::last_insert_rowid() const { return sqlite3_last_insert_rowid(db_); }
std::int64_t Connection::changes() const { return sqlite3_changes64(db_); }
std::int64_t Connection::total_changes() const { return sqlite3_total_changes64(db_); }
int Connection::last_error_code() const { return sqlite3_extended_errcode(db_); }
std::string Connection::last_error_message() const { return sqlite3_errmsg(db_); }
bool Connection::autocommit() const { return sqlite3_get_autocommit(db_) != 0; }

namespace {

// SQLite calls this after a commit in WAL mode. Relaxed order is enough because the number stands
// alone and publishes no other data. The checkpoint's result is ignored, as an error returned from
// here would be reported by the statement that had already committed.
int record_log_length(void* counter, sqlite3* db, const char* schema, int frames) {
  static_cast<std::atomic<int>*>(counter)->store(frames, std::memory_order_relaxed);
  if (frames >= Connection::kAutoCheckpointFrames) (void)sqlite3_wal_checkpoint(db, schema);
  return SQLITE_OK;
}

}  // namespace

// The counter reads 0 until the first commit that runs the hook. Callers share ownership, so it
// stays readable after the connection closes, with its last value.
std::shared_ptr<const std::atomic<int>> Connection::watch_log() {
  if (!log_frames_) {
    log_frames_ = std::make_shared<std::atomic<int>>(0);
    sqlite3_wal_hook(db_, record_log_length, log_frames_.get());
  }
  return log_frames_;
}

// ---- Transaction ----

Result<Transaction> Transaction::begin(Connection& conn, Kind kind) {
  auto r = conn.exec(kind == Kind::Immediate ? "BEGIN IMMEDIATE" : "BEGIN DEFERRED");
  if (!r) return std::unexpected(r.error());
  return Transaction(&conn);
}

Transaction::~Transaction() { rollback(); }

Result<void> Transaction::commit() {
  // Spends the guard whatever the outcome; a later commit() or rollback() runs no SQL.
  Connection* c = std::exchange(conn_, nullptr);
  if (c == nullptr) return {};
  auto r = c->exec("COMMIT");
  // A failed COMMIT can leave the transaction open (SQLITE_BUSY): end it.
  if (!r && !c->autocommit()) (void)c->exec("ROLLBACK");
  return r;
}

void Transaction::rollback() {
  Connection* c = std::exchange(conn_, nullptr);
  // SQLite ends a transaction by itself on some errors, such as a full disk; a ROLLBACK would then
  // fail for want of one.
  if (c != nullptr && !c->autocommit()) (void)c->exec("ROLLBACK");
}

// ---- Savepoint ----

namespace {
std::string quote_identifier(const std::string& name) {
  std::string q = "\"";
  for (char ch : name) {
    // A quote inside the name is doubled: a"b becomes "a""b".
    if (ch == '"') q += '"';
    q += ch;
  }
  return q + "\"";
}
}  // namespace

Result<Savepoint> Savepoint::begin(Connection& conn, std::string name) {
  // Must be read before the SAVEPOINT runs, because that statement itself ends autocommit mode.
  bool outermost = conn.autocommit();
  auto r = conn.exec("SAVEPOINT " + quote_identifier(name));
  if (!r) return std::unexpected(r.error());
  return Savepoint(&conn, std::move(name), outermost);
}

Savepoint::~Savepoint() { rollback(); }

Result<void> Savepoint::release() {
  if (conn_ == nullptr) return {};
  auto r = conn_->exec("RELEASE " + quote_identifier(name_));
  if (!r) {
    // rollback() needs conn_, so it is cleared here only on success. The caller gets the error of
    // the RELEASE, already held in `r`.
    rollback();
    return r;
  }
  conn_ = nullptr;
  return {};
}

// ROLLBACK TO undoes the changes but leaves the savepoint on the stack, so a RELEASE has to follow
// to remove it.
void Savepoint::rollback() {
  Connection* c = std::exchange(conn_, nullptr);
  if (c == nullptr) return;
  (void)c->exec("ROLLBACK TO " + quote_identifier(name_));
  (void)c->exec("RELEASE " + quote_identifier(name_));
  // A failed release of an outermost savepoint can leave its transaction open.
  if (outermost_ && !c->autocommit()) (void)c->exec("ROLLBACK");
}

}  // namespace db
