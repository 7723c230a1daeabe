// The closed word lists of kelo's options (report columns and groups, export
// formats, entry status, completion shells): the enumerations, their words in
// declaration order, and the conversions both ways. Pure; any thread.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// The word of a value, exactly as typed on the command line and sent on.
template <class E, std::size_t N>
constexpr std::string_view word_of(E value, const std::array<std::string_view, N>& words) {
  return words[static_cast<std::size_t>(value)];
}

// The value of a word, compared byte for byte; none for any other text.
template <class E, std::size_t N>
std::optional<E> value_of(std::string_view word, const std::array<std::string_view, N>& words) {
  for (std::size_t i = 0; i < N; ++i)
    if (words[i] == word) return static_cast<E>(i);
  return std::nullopt;
}

template <std::size_t N>
std::vector<std::string> word_vector(const std::array<std::string_view, N>& words) {
  return {words.begin(), words.end()};
}

inline std::string_view word(ReportPeriod v) { return word_of(v, kReportPeriodWords); }
inline std::string_view word(ReportGroup v) { return word_of(v, kReportGroupWords); }
inline std::string_view word(ExportFormat v) { return word_of(v, kExportFormatWords); }
inline std::string_view word(EntryStatusFilter v) { return word_of(v, kEntryStatusWords); }
inline std::string_view word(CompletionShell v) { return word_of(v, kCompletionShellWords); }

}  // namespace kelo
