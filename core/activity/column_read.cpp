/*
 * Turns one column of the current row into a C++ value, looking at the storage class before the
 * content. A mismatch ends in wrong_type, which builds the message. The text readers stack up:
 * text_of makes a view, checked_text adds the UTF-8 test, and text and the optional owning readers
 * copy such a view, while raw_text and the blob readers fetch through the statement itself. The
 * unsigned and flag readers sit on the integer ones. Nothing is kept between calls, but the
 * statement must stand on a row.
 */
#include "activity/column_read.h"

#include <sqlite3.h>

#include <fmt/format.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>

#include "util/unicode.h"

namespace activity::column {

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

int type_of(const db::Statement& st, int i) { return sqlite3_column_type(st.handle(), i); }

// The column's value of the current row, to read its type and content with
// one call into the connection instead of one per question; the readers
// below that run once per row of a large scan use it.
sqlite3_value* value_of(const db::Statement& st, int i) { return sqlite3_column_value(st.handle(), i); }

// Asks for the storage class again, so call it before any read that could convert the value:
// SQLite leaves the reported type undefined after a conversion. The readers here fail on the class
// before they fetch content.
std::string wrong_type(const db::Statement& st, int i) {
  return fmt::format("Invalid column type {} at index: {}, name: {}", type_name(type_of(st, i)), i,
                     st.column_name(i));
}

std::unexpected<std::string> out_of_range(const db::Statement& st, int i, std::int64_t v) {
  // The name is added only when there is one: -5 in column 0 named i gives "Integer -5 out of
  // range at index 0 (i)".
  return std::unexpected(fmt::format("Integer {} out of range at index {}", v, i) +
                         (st.column_name(i).empty() ? "" : fmt::format(" ({})", st.column_name(i))));
}

}  // namespace

db::Result<std::string> raw_text(const db::Statement& st, int i) {
  if (type_of(st, i) != SQLITE_TEXT) return std::unexpected(wrong_type(st, i));
  return st.get_text(i);
}

namespace {

std::string_view text_of(sqlite3_value* v) {
  // The text must be fetched before its size: this call may convert the value to UTF-8, and
  // sqlite3_value_bytes then counts the converted bytes. Taking the length from SQLite also keeps
  // text after an embedded NUL.
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(v));
  return std::string_view(text ? text : "", static_cast<std::size_t>(sqlite3_value_bytes(v)));
}

}  // namespace

db::Result<std::string_view> raw_text_view(const db::Statement& st, int i) {
  sqlite3_value* v = value_of(st, i);
  if (sqlite3_value_type(v) != SQLITE_TEXT) return std::unexpected(wrong_type(st, i));
  return text_of(v);
}

db::Result<std::optional<std::string_view>> optional_raw_text_view(const db::Statement& st, int i) {
  sqlite3_value* v = value_of(st, i);
  const int type = sqlite3_value_type(v);
  // NULL is a success holding an empty optional, so a caller can tell it from the error that a
  // number or blob gives.
  if (type == SQLITE_NULL) return std::optional<std::string_view>{};
  if (type != SQLITE_TEXT) return std::unexpected(wrong_type(st, i));
  return std::optional<std::string_view>(text_of(v));
}

db::Result<std::optional<std::string>> optional_raw_text(const db::Statement& st, int i) {
  auto t = optional_raw_text_view(st, i);
  if (!t) return std::unexpected(std::move(t.error()));
  // t is a result around an optional: !t above is a failed read, !*t is a NULL, and **t below is
  // the view, copied so that it outlives the row.
  if (!*t) return std::optional<std::string>{};
  return std::optional<std::string>(std::in_place, **t);
}

namespace {

// The text of a value already known to be text, refused when it is not UTF-8.
db::Result<std::string_view> checked_text(const db::Statement& st, int i, sqlite3_value* v) {
  const std::string_view s = text_of(v);
  if (!util::is_valid_utf8(s))
    return std::unexpected(fmt::format("Invalid UTF-8 text at index: {}, name: {}", i, st.column_name(i)));
  return s;
}

}  // namespace

db::Result<std::string_view> text_view(const db::Statement& st, int i) {
  sqlite3_value* v = value_of(st, i);
  if (sqlite3_value_type(v) != SQLITE_TEXT) return std::unexpected(wrong_type(st, i));
  return checked_text(st, i, v);
}

db::Result<std::optional<std::string_view>> optional_text_view(const db::Statement& st, int i) {
  sqlite3_value* v = value_of(st, i);
  const int type = sqlite3_value_type(v);
  if (type == SQLITE_NULL) return std::optional<std::string_view>{};
  if (type != SQLITE_TEXT) return std::unexpected(wrong_type(st, i));
  auto s = checked_text(st, i, v);
  if (!s) return std::unexpected(std::move(s.error()));
  return std::optional<std::string_view>(*s);
}

db::Result<std::string> text(const db::Statement& st, int i) {
  auto t = text_view(st, i);
  if (!t) return std::unexpected(t.error());
  return std::string(*t);
}

db::Result<std::optional<std::string>> optional_text(const db::Statement& st, int i) {
  auto t = optional_text_view(st, i);
  if (!t) return std::unexpected(std::move(t.error()));
  if (!*t) return std::optional<std::string>{};
  return std::optional<std::string>(std::in_place, **t);
}

// Drops the error of text, so text that is not valid UTF-8 also reads as absent, and the caller
// cannot tell it from NULL.
std::optional<std::string> lenient_text(const db::Statement& st, int i) {
  auto t = text(st, i);
  if (!t) return std::nullopt;
  return std::move(*t);
}

db::Result<std::int64_t> integer(const db::Statement& st, int i) {
  sqlite3_value* v = value_of(st, i);
  if (sqlite3_value_type(v) != SQLITE_INTEGER) return std::unexpected(wrong_type(st, i));
  return sqlite3_value_int64(v);
}

db::Result<std::optional<std::int64_t>> optional_integer(const db::Statement& st, int i) {
  sqlite3_value* v = value_of(st, i);
  const int type = sqlite3_value_type(v);
  if (type == SQLITE_NULL) return std::optional<std::int64_t>{};
  if (type != SQLITE_INTEGER) return std::unexpected(wrong_type(st, i));
  return std::optional<std::int64_t>(sqlite3_value_int64(v));
}

db::Result<std::int64_t> unsigned_integer(const db::Statement& st, int i) {
  auto v = integer(st, i);
  // A failed read skips the test and is returned as it came, so a text column reports its class,
  // not a range. Zero passes; -1 does not.
  if (v && *v < 0) return out_of_range(st, i, *v);
  return v;
}

db::Result<std::optional<std::int64_t>> optional_unsigned_integer(const db::Statement& st, int i) {
  auto v = optional_integer(st, i);
  // The order matters: *v may be read only after v is known to hold a value, and **v only when the
  // column is not NULL.
  if (v && *v && **v < 0) return out_of_range(st, i, **v);
  return v;
}

db::Result<bool> flag(const db::Statement& st, int i) {
  auto v = integer(st, i);
  if (!v) return std::unexpected(v.error());
  return *v != 0;
}

db::Result<double> real(const db::Statement& st, int i) {
  sqlite3_value* v = value_of(st, i);
  const int type = sqlite3_value_type(v);
  // Integers count as reals here: 7 reads as 7.0. Beyond 2^53 a double cannot hold every integer,
  // so large ones may be rounded.
  if (type != SQLITE_FLOAT && type != SQLITE_INTEGER) return std::unexpected(wrong_type(st, i));
  return sqlite3_value_double(v);
}

db::Result<std::optional<double>> optional_real(const db::Statement& st, int i) {
  sqlite3_value* v = value_of(st, i);
  const int type = sqlite3_value_type(v);
  if (type == SQLITE_NULL) return std::optional<double>{};
  if (type != SQLITE_FLOAT && type != SQLITE_INTEGER) return std::unexpected(wrong_type(st, i));
  return std::optional<double>(sqlite3_value_double(v));
}

db::Result<db::Blob> blob(const db::Statement& st, int i) {
  if (type_of(st, i) != SQLITE_BLOB) return std::unexpected(wrong_type(st, i));
  return st.get_blob(i);
}

db::Result<std::optional<db::Blob>> optional_blob(const db::Statement& st, int i) {
  if (type_of(st, i) == SQLITE_NULL) return std::optional<db::Blob>{};
  if (type_of(st, i) != SQLITE_BLOB) return std::unexpected(wrong_type(st, i));
  return std::optional<db::Blob>(st.get_blob(i));
}

}  // namespace activity::column
