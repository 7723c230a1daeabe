/*
 * Reads result columns by asking SQLite for the stored type first and fetching the value only when
 * the type fits. The optional readers turn a null into an empty optional and mostly leave the rest
 * to their strict counterparts, so the error texts stay the same. A failure names the column's
 * index and, where there is one, its name.
 */
#include "invoices/columns.h"

#include <sqlite3.h>

#include <fmt/format.h>

namespace invoices::columns {
namespace {

const char* type_name(int type) {
  switch (type) {
    case SQLITE_INTEGER:
      return "Integer";
    case SQLITE_FLOAT:
      return "Real";
    case SQLITE_TEXT:
      return "Text";
    case SQLITE_BLOB:
      return "Blob";
    default:
      return "Null";
  }
}

std::string invalid_type(const db::Statement& row, int i, int type) {
  return fmt::format("Invalid column type {} at index: {}, name: {}", type_name(type), i, row.column_name(i));
}

// Ask before fetching: SQLite may convert a value when it is read as another type, and the
// reported type is undefined after that.
int type_of(const db::Statement& row, int i) { return sqlite3_column_type(row.handle(), i); }

// For example "Integer -5 out of range at index 2 (started_at)"; the brackets are left out when
// the column has no name.
std::unexpected<std::string> out_of_range(const db::Statement& row, int i, std::int64_t v) {
  return std::unexpected(fmt::format("Integer {} out of range at index {}", v, i) +
                         (row.column_name(i).empty() ? "" : fmt::format(" ({})", row.column_name(i))));
}

}  // namespace

db::Result<std::string> text(const db::Statement& row, int i) {
  int t = type_of(row, i);
  // A null fails here too, reported as type Null.
  if (t != SQLITE_TEXT) return std::unexpected(invalid_type(row, i, t));
  return row.get_text(i);
}

db::Result<std::optional<std::string>> opt_text(const db::Statement& row, int i) {
  if (type_of(row, i) == SQLITE_NULL) return std::optional<std::string>{};
  auto v = text(row, i);
  if (!v) return std::unexpected(v.error());
  return std::optional<std::string>(std::move(*v));
}

db::Result<std::int64_t> integer(const db::Statement& row, int i) {
  int t = type_of(row, i);
  if (t != SQLITE_INTEGER) return std::unexpected(invalid_type(row, i, t));
  return row.get_int64(i);
}

db::Result<std::optional<std::int64_t>> opt_integer(const db::Statement& row, int i) {
  if (type_of(row, i) == SQLITE_NULL) return std::optional<std::int64_t>{};
  auto v = integer(row, i);
  if (!v) return std::unexpected(v.error());
  return std::optional<std::int64_t>(*v);
}

db::Result<std::int64_t> unsigned_integer(const db::Statement& row, int i) {
  auto v = integer(row, i);
  if (v && *v < 0) return out_of_range(row, i, *v);
  return v;
}

db::Result<std::optional<std::int64_t>> opt_unsigned_integer(const db::Statement& row, int i) {
  auto v = opt_integer(row, i);
  // Three layers: the read succeeded, the column was not null, and the number is negative. Errors
  // and nulls pass through unchanged.
  if (v && *v && **v < 0) return out_of_range(row, i, **v);
  return v;
}

db::Result<std::optional<double>> opt_real(const db::Statement& row, int i) {
  int t = type_of(row, i);
  if (t == SQLITE_NULL) return std::optional<double>{};
  // A rate typed in as a whole number is stored as an integer.
  if (t != SQLITE_FLOAT && t != SQLITE_INTEGER) return std::unexpected(invalid_type(row, i, t));
  // SQLite widens an integer here, so a stored 85 reads as 85.0.
  return std::optional<double>(row.get_double(i));
}

db::Result<std::optional<db::Blob>> opt_blob(const db::Statement& row, int i) {
  int t = type_of(row, i);
  if (t == SQLITE_NULL) return std::optional<db::Blob>{};
  if (t != SQLITE_BLOB) return std::unexpected(invalid_type(row, i, t));
  // A blob of zero bytes is not null, so it gives a present value.
  return std::optional<db::Blob>(row.get_blob(i));
}

}  // namespace invoices::columns
