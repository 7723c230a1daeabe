// db::Error: the error of a store operation. Its kind is for the code that
// decides on it (a missing row is asked as is_no_rows(), never by its text);
// its text is the display text of the failure (sqlite3_errmsg, or the
// sentence of a check), which callers pass on unchanged. Plain value; any
// thread.
#pragma once

#include <fmt/core.h>

#include <ostream>
#include <string>
#include <string_view>
#include <utility>

namespace db {

// Answered where a statement had to return a row and returned none.
inline constexpr const char* kNoRows = "Query returned no rows";

enum class ErrorKind {
  Failed,  // the database or a check failed; the text says how
  NoRows,  // a step that needed a row found none
  Full,    // a write found no room on the disk (SQLITE_FULL)
};

struct Error {
  ErrorKind kind = ErrorKind::Failed;
  std::string text;

  Error() = default;
  Error(ErrorKind k, std::string message) : kind(k), text(std::move(message)) {}
  // A text made into a store error is a failure with that text, so that checks
  // written as `return std::unexpected("...")` stay as they are.
  Error(std::string message) : text(std::move(message)) {}  // NOLINT(google-explicit-constructor)
  Error(const char* message) : text(message) {}             // NOLINT(google-explicit-constructor)

  static Error no_rows() { return {ErrorKind::NoRows, kNoRows}; }
  bool is_no_rows() const { return kind == ErrorKind::NoRows; }
  bool is_full() const { return kind == ErrorKind::Full; }

  // Layers that carry plain texts take the text as it is; the kind stays
  // behind, so only code that never decides on it converts.
  operator const std::string&() const { return text; }  // NOLINT(google-explicit-constructor)

  friend bool operator==(const Error&, const Error&) = default;
  // Against a text: compared as the text the user reads.
  friend bool operator==(const Error& e, std::string_view t) { return e.text == t; }
  friend bool operator==(const Error& e, const std::string& t) { return e.text == t; }
  friend bool operator==(const Error& e, const char* t) { return e.text == t; }

  friend std::ostream& operator<<(std::ostream& os, const Error& e) { return os << e.text; }
  // GoogleTest's printer: the kind as well, so that two errors of one text
  // but different kinds do not print alike.
  friend void PrintTo(const Error& e, std::ostream* os) {
    static constexpr const char* kKinds[] = {"failed", "no rows", "full"};
    *os << kKinds[static_cast<int>(e.kind)] << ": \"" << e.text << '"';
  }
};

}  // namespace db

// Formatted as its text, as a plain error text was.
template <>
struct fmt::formatter<db::Error> : fmt::formatter<std::string_view> {
  auto format(const db::Error& e, format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(e.text, ctx);
  }
};
