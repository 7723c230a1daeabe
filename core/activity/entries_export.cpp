#include "activity/entries_export.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <functional>
#include <optional>
#include <unordered_map>

#include <fmt/format.h>
#include <sqlite3.h>
#include <nlohmann/json.hpp>

#include "activity/column_read.h"
#include "util/files.h"
#include "util/large_buffer.h"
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

// An export says only whether an entry is approved.
EntryStatus export_status(EntryStatus s) {
  return s == EntryStatus::Approved ? EntryStatus::Approved : EntryStatus::Pending;
}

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
  r.status = word(export_status(TRY(parse_entry_status(TRY(column::text_view(st, 6))))));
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

// An id as the export's joins compare it: ids are texts, and a blob equals
// only the same blob. The bytes stay valid until the statement steps.
struct Id {
  std::string_view bytes;
  bool blob = false;
};

std::optional<Id> id_in(const db::Statement& st, int i) {
  sqlite3_stmt* h = st.handle();
  const int type = sqlite3_column_type(h, i);
  if (type != SQLITE_TEXT && type != SQLITE_BLOB) return std::nullopt;
  const char* p = type == SQLITE_TEXT ? reinterpret_cast<const char*>(sqlite3_column_text(h, i))
                                      : static_cast<const char*>(sqlite3_column_blob(h, i));
  return Id{std::string_view(p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(h, i))),
            type == SQLITE_BLOB};
}

// Names of categories, projects and clients by id, read once per export: a
// year's rows name a few dozen of them, found in memory instead of by three
// index searches per row. Each name is read in the column where the export's
// query held it, so a bad name fails the export with the same message, and
// only when a row uses it.
class Names {
 public:
  static db::Result<Names> read(db::Connection& conn) {
    Names n;
    // The NULL columns only put the name where the export reads it.
    auto categories = TRY(conn.prepare("SELECT id, NULL, NULL, name FROM categories"));
    while (TRY(categories.step()))
      if (auto id = id_in(categories, 0)) n.categories_.add(*id, {column::optional_text(categories, 3), {}});
    auto projects = TRY(conn.prepare("SELECT id, client_id, NULL, NULL, name FROM projects"));
    while (TRY(projects.step())) {
      if (auto id = id_in(projects, 0)) {
        const auto client = id_in(projects, 1);
        n.projects_.add(
            *id, {column::optional_text(projects, 4),
                  client ? std::optional<Key>(Key{std::string(client->bytes), client->blob}) : std::nullopt});
      }
    }
    auto clients = TRY(conn.prepare("SELECT id, NULL, NULL, NULL, NULL, name FROM clients"));
    while (TRY(clients.step()))
      if (auto id = id_in(clients, 0)) n.clients_.add(*id, {column::optional_text(clients, 5), {}});
    return n;
  }

  struct Key {
    std::string bytes;
    bool blob = false;
  };
  struct Named {
    db::Result<std::optional<std::string>> name;
    std::optional<Key> client;  // projects only
  };

  const Named* category(std::optional<Id> id) const { return categories_.find(id); }
  const Named* project(std::optional<Id> id) const { return projects_.find(id); }
  const Named* client_of(const Named* project) const {
    if (project == nullptr || !project->client) return nullptr;
    return clients_.find(Id{project->client->bytes, project->client->blob});
  }

  // "" for no row; the read's error for a bad name.
  static db::Result<std::string_view> name(const Named* n) {
    if (n == nullptr) return std::string_view();
    if (!n->name) return std::unexpected(n->name.error());
    return *n->name ? std::string_view(**n->name) : std::string_view();
  }

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  class Table {
   public:
    void add(Id id, Named named) {
      (id.blob ? blobs_ : texts_).emplace(std::string(id.bytes), std::move(named));
    }
    const Named* find(std::optional<Id> id) const {
      if (!id) return nullptr;
      const auto& map = id->blob ? blobs_ : texts_;
      const auto it = map.find(id->bytes);
      return it == map.end() ? nullptr : &it->second;
    }

   private:
    std::unordered_map<std::string, Named, Hash, std::equal_to<>> texts_, blobs_;
  };

  Table categories_, projects_, clients_;
};

// Two digits of n (0-99) at out.
char* two_digits(char* out, unsigned n) {
  out[0] = static_cast<char>('0' + n / 10);
  out[1] = static_cast<char>('0' + n % 10);
  return out + 2;
}

// One result row of (started_at, ended_at, description, category_id,
// project_id, status, billable) as a CSV line: the cells of `read_export_row`,
// read with the same checks in the same order, the texts left in the row.
db::Result<void> append_csv_row(std::string& out, const db::Statement& st, const Names& names) {
  const std::int64_t started = TRY(column::integer(st, 0));
  const std::int64_t ended = TRY(column::integer(st, 1));
  const auto start = TRY(local(started));
  const auto end = TRY(local(ended));
  const std::string_view description = TRY(column::text_view(st, 2));
  const auto* project = names.project(id_in(st, 4));
  const std::string_view category = TRY(Names::name(names.category(id_in(st, 3))));
  const std::string_view project_name = TRY(Names::name(project));
  const std::string_view client = TRY(Names::name(names.client_of(project)));
  const std::string_view status = word(export_status(TRY(parse_entry_status(TRY(column::text_view(st, 5))))));
  const bool billable = TRY(column::flag(st, 6));

  // The texts of util::format_date, util::format_hhmm and "{:.2f}" of the
  // rounded hours, written without formatting.
  char date[10], from[5], to[5], hours[32];
  std::string date_fallback;
  std::string_view date_text;
  if (start.date.year >= 0 && start.date.year <= 9999 && start.date.month <= 99 && start.date.day <= 99) {
    const auto year = static_cast<unsigned>(start.date.year);
    char* p = two_digits(two_digits(date, year / 100), year % 100);
    *p++ = '-';
    p = two_digits(p, static_cast<unsigned>(start.date.month));
    *p++ = '-';
    p = two_digits(p, static_cast<unsigned>(start.date.day));
    date_text = std::string_view(date, static_cast<std::size_t>(p - date));
  } else {
    date_fallback = util::format_date(start.date);
    date_text = date_fallback;
  }
  auto hhmm = [](char* buf, const util::LocalDateTime& t) {
    two_digits(buf, static_cast<unsigned>(t.hour));
    buf[2] = ':';
    two_digits(buf + 3, static_cast<unsigned>(t.minute));
    return std::string_view(buf, 5);
  };
  // hours_of rounds to hundredths; "{:.2f}" of that double prints exactly
  // those hundredths, which are whole and far below 2^53.
  const double hundredths = std::round(hours_of(ended - started) * 100.0);
  const auto hours_size =
      fmt::format_to_n(hours, sizeof hours - 3, "{}", static_cast<std::uint64_t>(hundredths) / 100).size;
  char* h = hours + std::min(hours_size, sizeof hours - 3);
  *h++ = '.';
  h = two_digits(h, static_cast<unsigned>(static_cast<std::uint64_t>(hundredths) % 100));
  const std::string_view cells[] = {
      date_text,     hhmm(from, start),
      hhmm(to, end), std::string_view(hours, static_cast<std::size_t>(h - hours)),
      description,   category,
      project_name,  client,
      status,        billable ? "true" : "false"};
  for (std::size_t i = 0; i < std::size(cells); ++i) {
    if (i > 0) out += ',';
    append_csv_cell(out, cells[i]);
  }
  out += '\n';
  return {};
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

namespace {

db::Result<ExportText> export_csv(db::Connection& conn, const EntryFilter& filter,
                                  const EntryFilterSql& where) {
  // Names come from memory (see Names); the projects are joined only for a
  // client filter, which reads p.client_id.
  static constexpr std::string_view kSql = R"sql(
    SELECT te.started_at, te.ended_at, te.description, te.category_id, te.project_id, te.status, te.billable
    FROM time_entries te {}
    WHERE {}
    ORDER BY te.started_at ASC;
  )sql";
  const bool by_client = filter.client_id && !filter.client_id->empty();
  // The names and the rows are read from one snapshot.
  auto snapshot = TRY(db::Savepoint::begin(conn, "entries_export"));
  const auto names = TRY(Names::read(conn));
  const std::string_view join = by_client ? "LEFT JOIN projects p ON p.id = te.project_id" : "";
  auto st = TRY(conn.prepare(fmt::format(fmt::runtime(kSql), join, where.where_clause)));
  TRY(bind_params(st, where.params));
  // Rows go straight into the text, room made once for a generous row each:
  // a year's export is neither copied while it grows nor held twice.
  static constexpr std::string_view kCount = R"sql(
    SELECT COUNT(*) FROM time_entries te {} WHERE {};
  )sql";
  auto count = TRY(conn.prepare(fmt::format(fmt::runtime(kCount), join, where.where_clause)));
  TRY(bind_params(count, where.params));
  const auto rows = TRY(count.step()) ? count.get_int64(0) : 0;
  ExportText out;
  util::reserve_large(out.text,
                      static_cast<std::size_t>(std::min<std::int64_t>(rows, 1'000'000)) * 256 + 4096);
  out.text = kExportCsvHeader;
  out.text += '\n';
  while (TRY(st.step())) {
    TRY(append_csv_row(out.text, st, names));
    ++out.count;
  }
  TRY(snapshot.release());
  return out;
}

}  // namespace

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
  if (format == ExportFormat::Csv) return export_csv(conn, filter, where);
  auto st = TRY(conn.prepare(fmt::format(fmt::runtime(kSql), where.where_clause)));
  TRY(bind_params(st, where.params));
  ExportText out;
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
    const std::string name =
        n == 1 ? fmt::format("{}.{}", stem, word(format)) : fmt::format("{} ({}).{}", stem, n, word(format));
    const std::string path = (directory / name).string();
    auto written = util::write_new_file(path, text.text);
    if (written) return ExportFile{path, text.count};
    if (written.error() != EEXIST)
      return std::unexpected(
          fmt::format("could not write the export: {}", util::errno_description(written.error())));
  }
}

}  // namespace activity
