/*
 * Turns words into enumeration values. Each public parser passes its word list and a name for the
 * error to one shared template, so matching and refusal work alike for all of them.
 */
#include "activity/entry_words.h"

#include <fmt/format.h>

namespace activity {

namespace {

// E appears only in the result type, so callers must name it, while N follows from the array. The
// error repeats the refused word as received.
template <class E, std::size_t N>
util::Result<E, std::string> parse(std::string_view word, const std::array<std::string_view, N>& words,
                                   std::string_view what) {
  if (auto v = util::value_of<E>(word, words)) return *v;
  return std::unexpected(fmt::format("unknown {} {}", what, word));
}

}  // namespace

util::Result<EntryStatus, std::string> parse_entry_status(std::string_view word) {
  return parse<EntryStatus>(word, kEntryStatusWords, "entry status");
}

util::Result<EntrySource, std::string> parse_entry_source(std::string_view word) {
  return parse<EntrySource>(word, kEntrySourceWords, "entry source");
}

util::Result<StatusFilter, std::string> parse_status_filter(std::string_view word) {
  return parse<StatusFilter>(word, kStatusFilterWords, "status filter");
}

util::Result<ReportGroup, std::string> parse_report_group(std::string_view word) {
  return parse<ReportGroup>(word, kReportGroupWords, "grouping");
}

util::Result<ExportFormat, std::string> parse_export_format(std::string_view word) {
  return parse<ExportFormat>(word, kExportFormatWords, "export format");
}

}  // namespace activity
