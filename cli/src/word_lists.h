// The closed word lists of kelo's options (report columns and groups, export
// formats, entry status, completion shells): the enumerations, their words in
// declaration order, and the conversions both ways. Pure; any thread.
#pragma once

#include <array>
#include <string_view>

#include "util/word_list.h"

namespace kelo {

enum class ReportPeriod { Day, Week, Month, Total };
enum class ReportGroup { Project, Client, Category, App, Status, None };
enum class ExportFormat { Csv, Json };
enum class EntryStatusFilter { Pending, Approved };
enum class CompletionShell { Bash, Elvish, Fish, Powershell, Zsh };

inline constexpr std::array<std::string_view, 4> kReportPeriodWords{"day", "week", "month", "total"};
inline constexpr std::array<std::string_view, 6> kReportGroupWords{"project", "client", "category",
                                                                   "app",     "status", "none"};
inline constexpr std::array<std::string_view, 2> kExportFormatWords{"csv", "json"};
inline constexpr std::array<std::string_view, 2> kEntryStatusWords{"pending", "approved"};
inline constexpr std::array<std::string_view, 5> kCompletionShellWords{"bash", "elvish", "fish", "powershell",
                                                                       "zsh"};

// The conversions both ways, as every module's word list has them.
using util::value_of;
using util::word_of;
using util::word_vector;

inline std::string_view word(ReportPeriod v) { return word_of(v, kReportPeriodWords); }
inline std::string_view word(ReportGroup v) { return word_of(v, kReportGroupWords); }
inline std::string_view word(ExportFormat v) { return word_of(v, kExportFormatWords); }
inline std::string_view word(EntryStatusFilter v) { return word_of(v, kEntryStatusWords); }
inline std::string_view word(CompletionShell v) { return word_of(v, kCompletionShellWords); }

}  // namespace kelo
