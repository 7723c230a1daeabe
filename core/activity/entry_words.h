// The closed word lists of time entries and of what is made from them: entry
// statuses and sources (the words of their columns), the status filter, the
// report groups and the export formats. Each is an enumeration with its words
// in declaration order, said once here; the store, the socket, the web
// interface's commands and kelo's options all read them. The words are the
// texts stored in the database and sent to peers, byte for byte. Pure; any
// thread.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "util/result.h"
#include "util/word_list.h"

namespace activity {

// An entry's review state, the `status` column.
enum class EntryStatus { Building, Pending, Processing, Approved };
inline constexpr std::array<std::string_view, 4> kEntryStatusWords{"building", "pending", "processing",
                                                                   "approved"};

// Where an entry came from, the `source` column.
enum class EntrySource { Auto, Manual };
inline constexpr std::array<std::string_view, 2> kEntrySourceWords{"auto", "manual"};

// The status criterion of an entry filter: approved, or anything else.
enum class StatusFilter { Pending, Approved };
inline constexpr std::array<std::string_view, 2> kStatusFilterWords{"pending", "approved"};

// What a report groups the entries of each bucket by.
enum class ReportGroup { Project, Client, Category, App, Status, None };
inline constexpr std::array<std::string_view, 6> kReportGroupWords{"project", "client", "category",
                                                                   "app",     "status", "none"};

enum class ExportFormat { Csv, Json };
inline constexpr std::array<std::string_view, 2> kExportFormatWords{"csv", "json"};

inline std::string_view word(EntryStatus v) { return util::word_of(v, kEntryStatusWords); }
inline std::string_view word(EntrySource v) { return util::word_of(v, kEntrySourceWords); }
inline std::string_view word(StatusFilter v) { return util::word_of(v, kStatusFilterWords); }
inline std::string_view word(ReportGroup v) { return util::word_of(v, kReportGroupWords); }
inline std::string_view word(ExportFormat v) { return util::word_of(v, kExportFormatWords); }

// The value of a word, else the error text each names.
util::Result<EntryStatus, std::string> parse_entry_status(
    std::string_view word);  // "unknown entry status {}"
util::Result<EntrySource, std::string> parse_entry_source(
    std::string_view word);  // "unknown entry source {}"
util::Result<StatusFilter, std::string> parse_status_filter(
    std::string_view word);  // "unknown status filter {}"
util::Result<ReportGroup, std::string> parse_report_group(std::string_view word);  // "unknown grouping {}"
util::Result<ExportFormat, std::string> parse_export_format(
    std::string_view word);  // "unknown export format {}"

}  // namespace activity
