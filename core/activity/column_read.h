// Checked reads of one column of the current result row: a column that holds
// another storage class than the reader expects is an error, not a silent
// conversion. Used by the row readers of entries, segments, suggestions and
// invoices on the caller's thread and statement.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "util/sqlite.h"

namespace activity::column {

// Text that must be present and valid UTF-8.
db::Result<std::string> text(const db::Statement& st, int i);
// The same as views into the current row, valid until the statement steps.
db::Result<std::string_view> text_view(const db::Statement& st, int i);
db::Result<std::optional<std::string_view>> optional_text_view(const db::Statement& st, int i);
// NULL reads as absent; any other non-text value is an error.
db::Result<std::optional<std::string>> optional_text(const db::Statement& st, int i);
// NULL and every non-text value read as absent.
std::optional<std::string> lenient_text(const db::Statement& st, int i);
// Text as stored: the storage class is checked, the encoding is not.
db::Result<std::string> raw_text(const db::Statement& st, int i);
db::Result<std::optional<std::string>> optional_raw_text(const db::Statement& st, int i);
// The same as views into the current row, valid until the statement steps.
db::Result<std::string_view> raw_text_view(const db::Statement& st, int i);
db::Result<std::optional<std::string_view>> optional_raw_text_view(const db::Statement& st, int i);
db::Result<std::int64_t> integer(const db::Statement& st, int i);
db::Result<std::optional<std::int64_t>> optional_integer(const db::Statement& st, int i);
// Unsigned columns (milliseconds): a negative value is out of range.
db::Result<std::int64_t> unsigned_integer(const db::Statement& st, int i);
db::Result<std::optional<std::int64_t>> optional_unsigned_integer(const db::Statement& st, int i);
// An integer column read as a flag: any non-zero value is true.
db::Result<bool> flag(const db::Statement& st, int i);
// A real, or an integer widened to a real.
db::Result<double> real(const db::Statement& st, int i);
db::Result<std::optional<double>> optional_real(const db::Statement& st, int i);
// A blob that must be there: NULL or another class is an error.
db::Result<db::Blob> blob(const db::Statement& st, int i);
db::Result<std::optional<db::Blob>> optional_blob(const db::Statement& st, int i);

}  // namespace activity::column
