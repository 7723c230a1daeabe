// Thin RAII wrapper over the SQLite C library: a connection that owns its
// handle, prepared statements with typed binding and reading, and transaction
// and savepoint guards. A connection is used by one thread at a time; its
// owner guards it with a lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "util/result.h"
#include "util/store_error.h"

struct sqlite3;
struct sqlite3_stmt;

namespace db {

namespace detail {
struct StatementCache;
}

// A store error carries its kind and the display text of the failure
// (sqlite3_errmsg), as callers pass it on unchanged.
template <class T>
using Result = util::Result<T, Error>;

using Blob = std::vector<std::uint8_t>;
// One bound parameter or stored cell: null, integer, real, text or blob.
using Value = std::variant<std::monostate, std::int64_t, double, std::string, Blob>;

// A prepared statement. One that a connection's cache lent out goes back to
// the cache, reset and without bindings, when the object goes away;
// otherwise it is finalized.
class Statement {
 public:
  Statement() = default;
  Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
  Statement(sqlite3* db, sqlite3_stmt* stmt, std::shared_ptr<detail::StatementCache> home,
            std::vector<sqlite3_stmt*>* slot)
      : db_(db), stmt_(stmt), home_(std::move(home)), slot_(slot) {}
  Statement(Statement&& o) noexcept;
  Statement& operator=(Statement&& o) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  // Parameters are 1-based, as in SQL ("?1").
  Result<void> bind(int index, std::nullopt_t);
  Result<void> bind(int index, std::monostate) { return bind(index, std::nullopt); }
  Result<void> bind(int index, std::int64_t v);
  Result<void> bind(int index, int v) { return bind(index, static_cast<std::int64_t>(v)); }
  Result<void> bind(int index, unsigned v) { return bind(index, static_cast<std::int64_t>(v)); }
  Result<void> bind(int index, bool v) { return bind(index, static_cast<std::int64_t>(v ? 1 : 0)); }
  Result<void> bind(int index, double v);
  Result<void> bind(int index, std::string_view v);
  Result<void> bind(int index, const std::string& v) { return bind(index, std::string_view(v)); }
  Result<void> bind(int index, const char* v) { return bind(index, std::string_view(v)); }
  // An empty blob binds as a zero-length blob, never as NULL.
  Result<void> bind(int index, std::span<const std::uint8_t> v);
  Result<void> bind(int index, const Blob& v) { return bind(index, std::span<const std::uint8_t>(v)); }
  Result<void> bind(int index, const Value& v);
  template <class T>
  Result<void> bind(int index, const std::optional<T>& v) {
    if (!v) return bind(index, std::nullopt);
    return bind(index, *v);
  }
  // Binds the arguments to ?1, ?2, ... in order.
  template <class... A>
  Result<void> bind_all(const A&... args) {
    int i = 0;
    Result<void> r;
    ((r = r ? bind(++i, args) : r), ...);
    return r;
  }

  // true: a row is ready; false: the statement is done.
  Result<bool> step();
  // Steps to the end, ignoring rows.
  Result<void> run();
  Result<void> reset();

  int column_count() const;
  std::string column_name(int i) const;
  bool is_null(int i) const;
  std::int64_t get_int64(int i) const;
  double get_double(int i) const;
  std::string get_text(int i) const;
  Blob get_blob(int i) const;
  Value get_value(int i) const;

  // Typed read of column i (0-based): int64_t, int, bool, double, std::string,
  // Blob, Value, or std::optional of these (NULL reads as nullopt).
  template <class T>
  T get(int i) const {
    if constexpr (std::is_same_v<T, std::int64_t>)
      return get_int64(i);
    else if constexpr (std::is_same_v<T, int>)
      return static_cast<int>(get_int64(i));
    else if constexpr (std::is_same_v<T, bool>)
      return get_int64(i) != 0;
    else if constexpr (std::is_same_v<T, double>)
      return get_double(i);
    else if constexpr (std::is_same_v<T, std::string>)
      return get_text(i);
    else if constexpr (std::is_same_v<T, Blob>)
      return get_blob(i);
    else if constexpr (std::is_same_v<T, Value>)
      return get_value(i);
    else {
      static_assert(is_optional<T>::value, "unsupported column type");
      if (is_null(i)) return std::nullopt;
      return get<typename T::value_type>(i);
    }
  }

  sqlite3_stmt* handle() const { return stmt_; }

 private:
  template <class T>
  struct is_optional : std::false_type {};
  template <class T>
  struct is_optional<std::optional<T>> : std::true_type {};
  Result<void> check(int rc);
  void give_back();
  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
  std::shared_ptr<detail::StatementCache> home_;
  std::vector<sqlite3_stmt*>* slot_ = nullptr;  // the cache's idle list for this text
};

class Connection {
 public:
  enum class Mode {
    ReadWriteCreate,  // create the file when missing
    ReadWrite,        // the file must exist
    ReadOnly,
  };

  // Opens the file (no SQLite mutex: the owner locks) and applies the pragmas every
  // connection of the program runs with: foreign keys and recursive triggers
  // on, 5000 ms busy time-out.
  static Result<Connection> open(const std::string& path, Mode mode = Mode::ReadWriteCreate);

  Connection() = default;
  Connection(Connection&& o) noexcept;
  Connection& operator=(Connection&& o) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

  explicit operator bool() const { return db_ != nullptr; }
  sqlite3* handle() const { return db_; }

  // Runs one or more statements without parameters.
  Result<void> exec(std::string_view sql);
  // Prepares the first statement of `sql`. The connection keeps statements
  // of up to kCachedTexts texts for reuse, so a text run again and again
  // (once per entry of a bulk operation) is prepared once.
  Result<Statement> prepare(std::string_view sql);
  static constexpr std::size_t kCachedTexts = 128;

  // Prepares, binds ?1.. to args and runs to the end.
  template <class... A>
  Result<void> execute(std::string_view sql, const A&... args) {
    auto st = prepare(sql);
    if (!st) return std::unexpected(st.error());
    if (auto b = st->bind_all(args...); !b) return b;
    return st->run();
  }

  // Prepares and binds; the caller steps through the rows.
  template <class... A>
  Result<Statement> query(std::string_view sql, const A&... args) {
    auto st = prepare(sql);
    if (!st) return st;
    if (auto b = st->bind_all(args...); !b) return std::unexpected(b.error());
    return st;
  }

  // The first column of the first row; kNoRows when there is none.
  template <class T, class... A>
  Result<T> query_value(std::string_view sql, const A&... args) {
    auto r = query_optional<T>(sql, args...);
    if (!r) return std::unexpected(r.error());
    if (!*r) return std::unexpected(Error::no_rows());
    return std::move(**r);
  }

  // The first column of the first row, or nullopt when there is no row.
  template <class T, class... A>
  Result<std::optional<T>> query_optional(std::string_view sql, const A&... args) {
    auto st = query(sql, args...);
    if (!st) return std::unexpected(st.error());
    auto row = st->step();
    if (!row) return std::unexpected(row.error());
    if (!*row) return std::optional<T>{};
    return std::optional<T>(st->template get<T>(0));
  }

  std::int64_t last_insert_rowid() const;
  // Rows changed by the last statement, and since the connection opened.
  std::int64_t changes() const;
  std::int64_t total_changes() const;
  // The extended result code of the last failure.
  int last_error_code() const;
  std::string last_error_message() const;
  // True outside any transaction or savepoint.
  bool autocommit() const;

  // The length of the write-ahead log, in frames, as the latest commit on
  // this connection left it; readable from any thread while the connection
  // lives. The commit that leaves kAutoCheckpointFrames or more still
  // checkpoints, as SQLite's automatic checkpoint (which this replaces) did,
  // so another thread can checkpoint a long log on a connection of its own
  // before a commit here has to. Installed once; later calls answer the same.
  std::shared_ptr<const std::atomic<int>> watch_log();
  static constexpr int kAutoCheckpointFrames = 1000;

 private:
  explicit Connection(sqlite3* db);
  void close();
  sqlite3* db_ = nullptr;
  std::shared_ptr<detail::StatementCache> cache_;
  std::shared_ptr<std::atomic<int>> log_frames_;
};

// A transaction that rolls back unless committed. Writers begin IMMEDIATE so
// that they wait for the busy time-out instead of failing on a stale snapshot.
class Transaction {
 public:
  enum class Kind { Deferred, Immediate };
  static Result<Transaction> begin(Connection& conn, Kind kind = Kind::Immediate);
  Transaction(Transaction&& o) noexcept : conn_(o.conn_) { o.conn_ = nullptr; }
  Transaction& operator=(Transaction&&) = delete;
  ~Transaction();
  // On failure the transaction is rolled back and the error answered.
  Result<void> commit();
  // Rolls back now; the guard is spent.
  void rollback();

 private:
  explicit Transaction(Connection* c) : conn_(c) {}
  Connection* conn_;
};

// A named savepoint that rolls back to itself unless released. A RELEASE
// that fails also rolls back, so the connection is never left half-done.
class Savepoint {
 public:
  static Result<Savepoint> begin(Connection& conn, std::string name);
  Savepoint(Savepoint&& o) noexcept : conn_(o.conn_), name_(std::move(o.name_)), outermost_(o.outermost_) {
    o.conn_ = nullptr;
  }
  Savepoint& operator=(Savepoint&&) = delete;
  ~Savepoint();
  Result<void> release();
  void rollback();

 private:
  Savepoint(Connection* c, std::string name, bool outermost)
      : conn_(c), name_(std::move(name)), outermost_(outermost) {}
  Connection* conn_;
  std::string name_;
  bool outermost_;  // began outside any transaction: its release is the commit
};

}  // namespace db
