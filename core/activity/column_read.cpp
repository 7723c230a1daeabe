#include "activity/column_read.h"

#include <sqlite3.h>

#include <fmt/format.h>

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

std::string wrong_type(const db::Statement& st, int i) {
  return fmt::format("Invalid column type {} at index: {}, name: {}", type_name(type_of(st, i)), i,
                     st.column_name(i));
}

std::unexpected<std::string> out_of_range(const db::Statement& st, int i, std::int64_t v) {
  return std::unexpected(fmt::format("Integer {} out of range at index {}", v, i) +
                         (st.column_name(i).empty() ? "" : fmt::format(" ({})", st.column_name(i))));
}

bool valid_utf8(const std::string& s) {
  size_t i = 0;
  const size_t n = s.size();
  while (i < n) {
    auto c = static_cast<unsigned char>(s[i]);
    size_t len;
    std::uint32_t cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      len = 2;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (i + len > n) return false;
    for (size_t k = 1; k < len; ++k) {
      auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
        (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
      return false;
    i += len;
  }
  return true;
}

}  // namespace

db::Result<std::string> raw_text(const db::Statement& st, int i) {
  if (type_of(st, i) != SQLITE_TEXT) return std::unexpected(wrong_type(st, i));
  return st.get_text(i);
}

db::Result<std::optional<std::string>> optional_raw_text(const db::Statement& st, int i) {
  if (type_of(st, i) == SQLITE_NULL) return std::optional<std::string>{};
  auto t = raw_text(st, i);
  if (!t) return std::unexpected(t.error());
  return std::optional<std::string>(std::move(*t));
}

db::Result<std::string> text(const db::Statement& st, int i) {
  auto t = raw_text(st, i);
  if (!t) return t;
  std::string s = std::move(*t);
  if (!valid_utf8(s))
    return std::unexpected(fmt::format("Invalid UTF-8 text at index: {}, name: {}", i, st.column_name(i)));
  return s;
}

db::Result<std::optional<std::string>> optional_text(const db::Statement& st, int i) {
  if (type_of(st, i) == SQLITE_NULL) return std::optional<std::string>{};
  auto t = text(st, i);
  if (!t) return std::unexpected(t.error());
  return std::optional<std::string>(std::move(*t));
}

std::optional<std::string> lenient_text(const db::Statement& st, int i) {
  auto t = text(st, i);
  if (!t) return std::nullopt;
  return std::move(*t);
}

db::Result<std::int64_t> integer(const db::Statement& st, int i) {
  if (type_of(st, i) != SQLITE_INTEGER) return std::unexpected(wrong_type(st, i));
  return st.get_int64(i);
}

db::Result<std::optional<std::int64_t>> optional_integer(const db::Statement& st, int i) {
  if (type_of(st, i) == SQLITE_NULL) return std::optional<std::int64_t>{};
  auto v = integer(st, i);
  if (!v) return std::unexpected(v.error());
  return std::optional<std::int64_t>(*v);
}

db::Result<std::int64_t> unsigned_integer(const db::Statement& st, int i) {
  auto v = integer(st, i);
  if (v && *v < 0) return out_of_range(st, i, *v);
  return v;
}

db::Result<std::optional<std::int64_t>> optional_unsigned_integer(const db::Statement& st, int i) {
  auto v = optional_integer(st, i);
  if (v && *v && **v < 0) return out_of_range(st, i, **v);
  return v;
}

db::Result<bool> flag(const db::Statement& st, int i) {
  auto v = integer(st, i);
  if (!v) return std::unexpected(v.error());
  return *v != 0;
}

db::Result<double> real(const db::Statement& st, int i) {
  int type = type_of(st, i);
  if (type != SQLITE_FLOAT && type != SQLITE_INTEGER) return std::unexpected(wrong_type(st, i));
  return st.get_double(i);
}

db::Result<std::optional<double>> optional_real(const db::Statement& st, int i) {
  if (type_of(st, i) == SQLITE_NULL) return std::optional<double>{};
  auto v = real(st, i);
  if (!v) return std::unexpected(v.error());
  return std::optional<double>(*v);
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
