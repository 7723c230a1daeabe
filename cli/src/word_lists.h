// The closed word lists of kelo's options: report columns and completion
// shells are kelo's own; report groups, export formats and the entry status
// filter are the core's lists, which the program reads as well. The
// enumerations, their words in declaration order, and the conversions both
// ways. Pure; any thread.
#pragma once

#include <array>
#include <string_view>

#include "activity/entry_words.h"
#include "util/word_list.h"

namespace kelo {

enum class ReportPeriod { Day, Week, Month, Total };
enum class CompletionShell { Bash, Elvish, Fish, Powershell, Zsh };

inline constexpr std::array<std::string_view, 4> kReportPeriodWords{"day", "week", "month", "total"};
inline constexpr std::array<std::string_view, 5> kCompletionShellWords{"bash", "elvish", "fish", "powershell",
                                                                       "zsh"};

using activity::ExportFormat;
using activity::kExportFormatWords;
using activity::kReportGroupWords;
using activity::kStatusFilterWords;
using activity::ReportGroup;
using activity::StatusFilter;

// The conversions both ways, as every module's word list has them.
using activity::word;
using util::value_of;
using util::word_of;
using util::word_vector;

inline std::string_view word(ReportPeriod v) { return word_of(v, kReportPeriodWords); }
inline std::string_view word(CompletionShell v) { return word_of(v, kCompletionShellWords); }

}  // namespace kelo
