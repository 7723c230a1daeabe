#include "activity/entries_export.h"

#include <algorithm>
#include <cerrno>
#include <cmath>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "activity/column_read.h"
#include "util/files.h"
#include "util/local_time.h"
#include "util/os_error.h"
#include "util/try.h"
#include "util/unicode.h"

namespace activity {

namespace {

db::Result<util::LocalDateTime> local(std::int64_t ms) {
  auto t = util::local_date_time(ms);
  if (!t) return std::unexpected(fmt::format("time out of range: {}", ms));
  return *t;
}

double hours_of(std::int64_t ms) {
  const double h = static_cast<double>(ms < 0 ? 0 : ms) / 3'600'000.0;
  return std::round(h * 100.0) / 100.0;  // halves away from zero
}

const char* extension(ExportFormat f) { return f == ExportFormat::Csv ? "csv" : "json"; }

db::Result<std::string> local_date_text(std::int64_t ms) {
  auto d = util::local_date(ms);
  if (!d) return std::unexpected(fmt::format("time out of range: {}", ms));
  return util::format_date(*d);
}

}  // namespace

db::Result<ExportRow> read_export_row(const db::Statement& st) {
  const std::int64_t started = TRY(column::integer(st, 0));
  const std::int64_t ended = TRY(column::integer(st, 1));
  const auto start = TRY(local(started));
  const auto end = TRY(local(ended));
  ExportRow r;
  r.date = util::format_date(start.date);
  r.start = util::format_hhmm(start.hour, start.minute);
  r.end = util::format_hhmm(end.hour, end.minute);
  r.hours = hours_of(ended - started);
  r.description = TRY(column::text(st, 2));
  r.category = TRY(column::optional_text(st, 3)).value_or("");
  r.project = TRY(column::optional_text(st, 4)).value_or("");
  r.client = TRY(column::optional_text(st, 5)).value_or("");
  r.status = TRY(column::text(st, 6)) == "approved" ? "approved" : "pending";
  r.billable = TRY(column::flag(st, 7));
  return r;
}

namespace {

// Whether the text begins or ends with Unicode white space. Most cells begin
// and end with a plain ASCII character, which is decided without ICU.
bool has_outer_space(std::string_view text) {
  if (text.empty()) return false;
  auto plain = [](unsigned char c) { return c < 0x80 && c != ' ' && (c < 0x09 || c > 0x0D); };
  if (plain(static_cast<unsigned char>(text.front())) && plain(static_cast<unsigned char>(text.back())))
    return false;
  return util::trim(text).size() != text.size();
}

}  // namespace

void append_csv_cell(std::string& out, std::string_view cell) {
  static constexpr std::string_view kFormulaStarts = "=+-@\t\r";
  std::string guarded_text;
  std::string_view guarded = cell;
  if (!cell.empty() && kFormulaStarts.find(cell.front()) != std::string_view::npos) {
    guarded_text = "'";
    guarded_text += cell;
    guarded = guarded_text;
  }
  const bool quote =
      std::ranges::any_of(guarded, [](char c) { return c == ',' || c == '"' || c == '\n' || c == '\r'; }) ||
      has_outer_space(guarded);
  if (!quote) {
    out += guarded;
    return;
  }
  out += '"';
  for (std::size_t from = 0;;) {
    const std::size_t q = guarded.find('"', from);
    out.append(guarded.substr(from, q == std::string_view::npos ? q : q + 1 - from));
    if (q == std::string_view::npos) break;
    out += '"';
    from = q + 1;
  }
  out += '"';
}

std::string csv_cell(std::string_view cell) {
  std::string out;
  append_csv_cell(out, cell);
  return out;
}

namespace {

void append_csv_row(std::string& out, const ExportRow& r) {
  char hours[32];
  const auto written = fmt::format_to_n(hours, sizeof hours, "{:.2f}", r.hours);
  const std::string_view cells[] = {
      r.date,        r.start,
      r.end,         std::string_view(hours, std::min(written.size, sizeof hours)),
      r.description, r.category,
      r.project,     r.client,
      r.status,      r.billable ? "true" : "false"};
  for (std::size_t i = 0; i < std::size(cells); ++i) {
    if (i > 0) out += ',';
    append_csv_cell(out, cells[i]);
  }
  out += '\n';
}

}  // namespace

std::string export_json(const std::vector<ExportRow>& rows) {
  nlohmann::ordered_json array = nlohmann::ordered_json::array();
  for (const auto& r : rows) {
    nlohmann::ordered_json o;
    o["date"] = r.date;
    o["start"] = r.start;
    o["end"] = r.end;
    o["hours"] = std::isfinite(r.hours) ? nlohmann::ordered_json(r.hours) : nlohmann::ordered_json(nullptr);
    o["description"] = r.description;
    o["category"] = r.category;
    o["project"] = r.project;
    o["client"] = r.client;
    o["status"] = r.status;
    o["billable"] = r.billable;
    array.push_back(std::move(o));
  }
  return array.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

db::Result<ExportText> export_entries(db::Connection& conn, const EntryFilter& filter, ExportFormat format) {
  static constexpr std::string_view kSql = R"sql(
    SELECT te.started_at, te.ended_at, te.description, c.name, p.name, cl.name, te.status, te.billable
    FROM time_entries te
    LEFT JOIN projects p ON p.id = te.project_id
    LEFT JOIN categories c ON c.id = te.category_id
    LEFT JOIN clients cl ON cl.id = p.client_id
    WHERE {}
    ORDER BY te.started_at ASC;
  )sql";
  auto where = TRY(rpc::time_entry_filter_clauses(filter));
  auto st = TRY(conn.prepare(fmt::format(fmt::runtime(kSql), where.where_clause)));
  TRY(bind_params(st, where.params));
  ExportText out;
  if (format == ExportFormat::Csv) {
    // Rows go straight into the text, room made once for a generous row each:
    // a year's export is neither copied while it grows nor held twice.
    static constexpr std::string_view kCount = R"sql(
      SELECT COUNT(*) FROM time_entries te LEFT JOIN projects p ON p.id = te.project_id WHERE {};
    )sql";
    auto count = TRY(conn.prepare(fmt::format(fmt::runtime(kCount), where.where_clause)));
    TRY(bind_params(count, where.params));
    const auto rows = TRY(count.step()) ? count.get_int64(0) : 0;
    out.text.reserve(static_cast<std::size_t>(std::min<std::int64_t>(rows, 1'000'000)) * 256 + 4096);
    out.text = kExportCsvHeader;
    out.text += '\n';
    while (TRY(st.step())) {
      append_csv_row(out.text, TRY(read_export_row(st)));
      ++out.count;
    }
    return out;
  }
  std::vector<ExportRow> rows;
  while (TRY(st.step())) rows.push_back(TRY(read_export_row(st)));
  out.count = static_cast<std::uint32_t>(rows.size());
  out.text = export_json(rows);
  return out;
}

db::Result<ExportFile> export_entries_to_file(db::Connection& conn, const EntryFilter& filter,
                                              ExportFormat format, const std::filesystem::path& directory) {
  auto text = TRY(export_entries(conn, filter, format));

  std::error_code ec;
  std::filesystem::create_directories(directory, ec);
  if (ec) return std::unexpected(fmt::format("could not create {}: {}", directory.string(), ec.message()));

  // A range ending at a midnight names the day before it.
  const auto from = TRY(local_date_text(static_cast<std::int64_t>(filter.start_ms)));
  const auto to = TRY(local_date_text(filter.end_ms == 0 ? 0 : static_cast<std::int64_t>(filter.end_ms - 1)));
  const std::string stem = from == to ? fmt::format("hourlark-entries-{}", from)
                                      : fmt::format("hourlark-entries-{}-to-{}", from, to);

  for (unsigned n = 1;; ++n) {
    const std::string name = n == 1 ? fmt::format("{}.{}", stem, extension(format))
                                    : fmt::format("{} ({}).{}", stem, n, extension(format));
    const std::string path = (directory / name).string();
    auto written = util::write_new_file(path, text.text);
    if (written) return ExportFile{path, text.count};
    if (written.error() != EEXIST)
      return std::unexpected(
          fmt::format("could not write the export: {}", util::errno_description(written.error())));
  }
}

}  // namespace activity
