/*
 * Turns CSV text into stored projects: the text becomes rows of raw cells, blank rows are dropped,
 * and the first row left picks the columns by name. import_projects_csv then walks the other rows
 * once, carrying a set of taken project names and a map of client ids, both keyed by lower-cased
 * name, so that later rows see what earlier ones created. A row with no name or a taken one is
 * skipped, while an unreadable budget or due date costs the row just that field; both cases leave
 * a note in the report.
 */
#include "projects/csv_import.h"

#include <array>
#include <charconv>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>

#include "projects/clients.h"
#include "projects/project_store.h"
#include "util/local_time.h"
#include "util/try.h"
#include "util/unicode.h"

namespace projects {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

constexpr std::array<std::string_view, 3> kNameColumn = {"name", "project", "project name"};
constexpr std::array<std::string_view, 3> kClientColumn = {"client", "client name", "customer"};
constexpr std::array<std::string_view, 1> kBudgetColumn = {"budget"};
constexpr std::array<std::string_view, 3> kDueColumn = {"due date", "due", "deadline"};

constexpr std::array<const char*, 10> kPalette = {"#75a4e5", "#56c2b1", "#52b788", "#df84b5", "#e4817d",
                                                  "#9aa6b4", "#bfa181", "#707bf0", "#66b1df", "#9b87df"};

// Compared as whole byte sequences, so a sign of several bytes matches only in full.
constexpr std::array<std::string_view, 4> kCurrencySigns = {"$", "\xC2\xA3", "\xC2\xA5", "\xE2\x82\xAC"};

bool starts_or_ends_with_currency_sign(std::string_view s) {
  for (std::string_view sign : kCurrencySigns) {
    if (s.starts_with(sign) || s.ends_with(sign)) return true;
  }
  return false;
}

// Keeps ASCII digits and full stops and drops the rest before converting: "$1,200" is read as
// 1200, and "-5" as 5.
std::optional<double> parse_decimal(std::string_view cell) {
  std::string digits;
  for (char c : cell) {
    if ((c >= '0' && c <= '9') || c == '.') digits.push_back(c);
  }
  const auto dot = digits.find('.');
  if (dot != std::string::npos) {
    // Two full stops leave no single reading, so "1.5.3" is refused rather than cut short.
    if (digits.find('.', dot + 1) != std::string::npos) return std::nullopt;
    if (dot == 0 && digits.size() == 1) return std::nullopt;
    // ".5" becomes "0.5" here and "5." becomes "5" below; a lone "." has already been refused.
    if (dot == 0) digits.insert(0, "0");
    if (digits.back() == '.') digits.pop_back();
  }
  if (digits.empty()) return std::nullopt;
  double value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // A number too large for a double sets ec, so it ends as no value and not as infinity.
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

// A missing column, a row shorter than the header and a blank cell all come back as an empty
// string, so the importer needs one test for the three.
std::string cell_at(const CsvRow& row, std::optional<std::size_t> column) {
  if (!column || *column >= row.size()) return {};
  return std::string(util::trim(row[*column]));
}

}  // namespace

std::vector<CsvRow> parse_csv(std::string_view text) {
  while (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  std::vector<CsvRow> rows;
  CsvRow row;
  std::string cell;
  bool quoted = false;
  // Only ASCII characters have a meaning here, and UTF-8 never uses ASCII
  // bytes inside a longer character, so reading bytes reads characters.
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Inside quotes, commas and line breaks are plain text; a quote is the one character with a
    // meaning.
    if (quoted) {
      if (c != '"') {
        cell.push_back(c);
      } else if (i + 1 < text.size() && text[i + 1] == '"') {
        cell.push_back('"');
        // Steps over the second quote of the pair, which would otherwise be taken as the closing
        // one.
        ++i;
      } else {
        quoted = false;
      }
      continue;
    }
    switch (c) {
      case '\n':
        row.push_back(std::move(cell));
        rows.push_back(std::move(row));
        // A moved-from string or vector has unspecified contents, so both are cleared before the
        // next row uses them.
        cell.clear();
        row.clear();
        break;
      case '\r':
        break;
      case '"':
        quoted = true;
        break;
      case ',':
        row.push_back(std::move(cell));
        cell.clear();
        break;
      default:
        cell.push_back(c);
    }
  }
  // Stores a last row that has no line feed. After a final line feed both are empty and no row is
  // added, while "a," still has one cell in the row and so gets its empty second cell.
  if (!cell.empty() || !row.empty()) {
    row.push_back(std::move(cell));
    rows.push_back(std::move(row));
  }
  return rows;
}

// The outer loop runs over the header, so the leftmost matching cell wins whatever the order of
// the names. Just the header side is normalized: the names must already be lower-case, with blanks
// instead of "_" and "-".
std::optional<std::size_t> find_csv_column(std::span<const std::string> header,
                                           std::span<const std::string_view> names) {
  for (std::size_t i = 0; i < header.size(); ++i) {
    std::string normalized = util::to_lower(util::trim(header[i]));
    for (char& c : normalized) {
      if (c == '_' || c == '-') c = ' ';
    }
    for (std::string_view name : names) {
      if (normalized == name) return i;
    }
  }
  return std::nullopt;
}

void drop_blank_rows(std::vector<CsvRow>& rows) {
  std::erase_if(rows, [](const CsvRow& row) {
    for (const std::string& cell : row) {
      if (!util::is_blank(cell)) return false;
    }
    return true;
  });
}

std::optional<CsvBudget> parse_csv_budget(std::string_view cell) {
  const std::string lower = util::to_lower(cell);
  // Decided on the raw cell, since parse_decimal drops the signs and letters. The cell should come
  // trimmed, because a blank after "5 $" would hide the sign.
  const bool amount =
      starts_or_ends_with_currency_sign(cell) ||
      (lower.size() >= 3 && (lower.ends_with("usd") || lower.ends_with("eur") || lower.ends_with("gbp")));
  const auto value = parse_decimal(cell);
  if (!value || !(*value > 0)) return std::nullopt;
  return CsvBudget{amount ? "amount" : "hours", *value};
}

std::optional<std::int64_t> parse_csv_due_date(std::string_view cell) {
  const auto date = util::parse_date(cell);
  if (!date) return std::nullopt;
  // A day whose midnight the clocks skipped starts at its first instant.
  const auto start = util::start_of_date(*date);
  // East of Greenwich the first day of 1970 starts before the epoch: at one hour ahead it is
  // -3'600'000, which is refused.
  if (!start || *start < 0) return std::nullopt;
  return *start;
}

db::Result<CsvImportReport> import_projects_csv(db::Connection& conn, std::string_view text,
                                                std::int64_t now) {
  std::vector<CsvRow> rows = parse_csv(text);
  drop_blank_rows(rows);
  if (rows.empty()) return std::unexpected(std::string(kCsvEmpty));
  const CsvRow& header = rows.front();
  // The name column is checked before the first write, so a refused text leaves the store
  // unchanged.
  const auto name_column = find_csv_column(header, kNameColumn);
  if (!name_column) return std::unexpected(std::string(kCsvNoNameColumn));
  const auto client_column = find_csv_column(header, kClientColumn);
  const auto budget_column = find_csv_column(header, kBudgetColumn);
  const auto due_column = find_csv_column(header, kDueColumn);

  std::unordered_set<std::string> taken;
  for (const Project& p : TRY(list_projects(conn))) taken.insert(util::to_lower(p.name));
  std::unordered_map<std::string, std::string> clients;
  for (const Client& c : TRY(list_clients(conn))) clients.emplace(util::to_lower(c.name), c.id);

  CsvImportReport report;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const CsvRow& row = rows[i];
    // Numbers count the header as row 1 and leave out dropped blank rows, so they can be lower
    // than the line numbers in an editor.
    const std::size_t n = i + 1;
    const std::string name = cell_at(row, name_column);
    if (name.empty()) {
      report.skipped.push_back(fmt::format("Row {}: no project name", n));
      continue;
    }
    // The insert tests and records the name in one step, which also catches a name repeated within
    // the text.
    if (!taken.insert(util::to_lower(name)).second) {
      report.skipped.push_back(fmt::format("Row {}: {} already exists", n, name));
      continue;
    }

    NewProject project;
    project.name = name;
    // The count grows after a successful create, so skipped rows use up no colour; the eleventh
    // project gets the first colour again.
    project.color = kPalette[report.created % kPalette.size()];

    if (const std::string client = cell_at(row, client_column); !client.empty()) {
      const std::string key = util::to_lower(client);
      auto found = clients.find(key);
      if (found == clients.end()) {
        NewClient new_client;
        new_client.name = client;
        const Client created = TRY(create_client(conn, new_client, now));
        ++report.clients_created;
        // Remembers the new client, so a later "new co" reuses the id made for "New Co".
        found = clients.emplace(key, created.id).first;
      }
      project.client_id = found->second;
    }

    if (const std::string budget = cell_at(row, budget_column); !budget.empty()) {
      if (const auto parsed = parse_csv_budget(budget)) {
        project.budget_kind = parsed->kind;
        project.budget_value = parsed->value;
      } else {
        // The project is still created; the note lands in the skipped list although just the
        // budget was left out.
        project.budget_kind = "none";
        report.skipped.push_back(
            fmt::format("Row {}: imported {} without its budget \"{}\"", n, name, budget));
      }
    }

    if (const std::string due = cell_at(row, due_column); !due.empty()) {
      // Never before the epoch, so the unsigned form holds it.
      if (const auto due_date = parse_csv_due_date(due))
        project.due_date = static_cast<std::uint64_t>(*due_date);
      if (!project.due_date) {
        report.skipped.push_back(
            fmt::format("Row {}: imported {} without its due date \"{}\" (use YYYY-MM-DD)", n, name, due));
      }
    }

    TRY(create_project(conn, project, now));
    ++report.created;
  }
  return report;
}

}  // namespace projects
