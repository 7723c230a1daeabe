// Checked reads of result columns for the invoice readers: a column of the
// wrong type, or a null where a value is required, is a database error
// instead of a silently converted value. Any thread owning the statement.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "util/sqlite.h"

namespace invoices::columns {

db::Result<std::string> text(const db::Statement& row, int i);
db::Result<std::optional<std::string>> opt_text(const db::Statement& row, int i);
db::Result<std::int64_t> integer(const db::Statement& row, int i);
db::Result<std::optional<std::int64_t>> opt_integer(const db::Statement& row, int i);
// Unsigned columns (milliseconds): a negative value is out of range.
db::Result<std::int64_t> unsigned_integer(const db::Statement& row, int i);
db::Result<std::optional<std::int64_t>> opt_unsigned_integer(const db::Statement& row, int i);
db::Result<std::optional<double>> opt_real(const db::Statement& row, int i);
db::Result<std::optional<db::Blob>> opt_blob(const db::Statement& row, int i);

}  // namespace invoices::columns
