// Entries export: the entries an EntryFilter selects as CSV or pretty-printed
// JSON text, and that text written to a new file named after the range's local
// dates. Runs on the caller's thread with a connection the caller has locked.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "activity/entry_filter.h"
#include "activity/entry_words.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace activity {

// One exported entry; also the CSV columns and JSON keys, in this order.
struct ExportRow {
  std::string date;   // local date of the start, YYYY-MM-DD
  std::string start;  // local HH:MM
  std::string end;    // local HH:MM, without a date even on another day
  double hours = 0;   // rounded to hundredths
  std::string description;
  std::string category;
  std::string project;
  std::string client;
  std::string status;  // "approved" or "pending"
  bool billable = false;
  bool operator==(const ExportRow&) const = default;
};

inline constexpr const char* kExportCsvHeader =
    "date,start,end,hours,description,category,project,client,status,billable";

struct ExportText {
  std::string text;
  std::uint32_t count = 0;
};

struct ExportFile {
  std::string path;
  std::uint32_t count = 0;
};

// Reads one row of the export query (start, end, description, category,
// project, client, status, billable).
db::Result<ExportRow> read_export_row(const db::Statement& st);

// One CSV cell: a leading =, +, -, @, tab or CR gets a ' in front (so that a
// spreadsheet never runs it as a formula), then quoting where needed.
std::string csv_cell(std::string_view cell);
void append_csv_cell(std::string& out, std::string_view cell);
std::string export_json(const std::vector<ExportRow>& rows);

db::Result<ExportText> export_entries(db::Connection& conn, const EntryFilter& filter, ExportFormat format);

// Writes the export into `directory` (created when missing) under the first
// free name "hourlark-entries-FROM[-to-TO][ (n)].ext". The file is created new
// with mode 0600; an existing file or link is never written through.
db::Result<ExportFile> export_entries_to_file(db::Connection& conn, const EntryFilter& filter,
                                              ExportFormat format, const std::filesystem::path& directory);

}  // namespace activity
