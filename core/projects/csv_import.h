// Importing projects from CSV text: a small CSV reader of its own, header
// matching by names, lenient budget and due-date readers, and the import
// that creates the projects and the clients they name. The import runs on
// the store's main connection with the store lock held by the caller; the
// readers are pure.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "util/sqlite.h"

namespace projects {

using CsvRow = std::vector<std::string>;

inline constexpr const char* kCsvEmpty = "The file is empty.";
inline constexpr const char* kCsvNoNameColumn = "The first row needs a \"name\" column.";

// Rows of cells: "," between cells, line feeds between rows, double quotes
// around any part of a cell ("" inside quotes is one quote), carriage returns
// outside quotes dropped, leading byte-order marks skipped. Nothing is trimmed.
std::vector<CsvRow> parse_csv(std::string_view text);

// Index of the first header cell that, trimmed, lower-cased and with "_" and
// "-" read as blanks, equals one of `names`.
std::optional<std::size_t> find_csv_column(std::span<const std::string> header,
                                           std::span<const std::string_view> names);

// Removes the rows whose cells are all blank, keeping the order of the rest.
void drop_blank_rows(std::vector<CsvRow>& rows);

struct CsvBudget {
  std::string kind;  // "hours" or "amount"
  double value = 0;
};
// A positive number from the digits and full stops of the cell; "amount"
// when the cell starts or ends with a currency sign or ends with a currency
// code, "hours" otherwise. None when no positive number can be read.
std::optional<CsvBudget> parse_csv_budget(std::string_view cell);

// Local midnight of a "YYYY-MM-DD" date; the earlier one when it occurs
// twice. None for another shape, a date that does not exist, a skipped
// midnight or an instant before the epoch.
std::optional<std::int64_t> parse_csv_due_date(std::string_view cell);

struct CsvImportReport {
  std::uint32_t created = 0;
  std::uint32_t clients_created = 0;
  std::vector<std::string> skipped;  // one note per problem, in row order
};

// Creates a project per usable row (and the clients they name that do not
// exist yet). Not one transaction: a failing write stops the import there,
// and what was created before stays.
db::Result<CsvImportReport> import_projects_csv(db::Connection& conn, std::string_view text,
                                                std::int64_t now);

}  // namespace projects
