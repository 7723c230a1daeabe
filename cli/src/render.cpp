/*
 * Turns the data of a successful reply into the text shown to the user. render() first redacts the
 * data unless the full form was asked for, then visits the command variant and passes the data to
 * the view for that command. The views append to one caller-owned string and keep no state between
 * calls. The report is the one view that computes much itself: it folds the reply's cells into
 * rows, sorts them and lays out the columns.
 */
#include "render.h"

#include <algorithm>

#include <fmt/format.h>

#include "render_catalog.h"
#include "render_helpers.h"
#include "render_status.h"
#include "settings_keys.h"

namespace render {

namespace {

using namespace kelo;

// Joins several lambdas into one callable by inheriting from them and pulling in their call
// operators, so std::visit picks the handler by the type held. A variant alternative that no
// handler accepts is a compile error, which is why commands without output still have an empty
// handler.
template <class... F>
struct Overload : F... {
  using F::operator()...;
};
// Lets Overload{...} deduce its base types from the lambdas given, whose types have no name that
// could be written out.
template <class... F>
Overload(F...) -> Overload<F...>;

void line(std::string& out, const std::string& text) {
  out += text;
  out += '\n';
}

// Draws the rows in the order of the reply. The elapsed time depends on now_ms, so a caller passes
// the clock in instead of this function reading it.
void timers_table(std::string& out, const json::Value& timers, std::int64_t now_ms) {
  // A value that is not an array gets the same hint as an empty list, so the loop below only walks
  // real elements.
  if (!timers.is_array() || timers.empty()) {
    line(out, "No timers. Create one with `kelo timers new <label>`.");
    return;
  }
  std::vector<std::vector<std::string>> rows;
  for (const auto& t : timers) {
    // A timer counts as running when its startedAt is not null. An element that is not an object
    // shows as paused.
    rows.push_back({text(field(t, "label")), fmt_duration(timer_elapsed_ms(t, now_ms)),
                    t.is_object() && !field(t, "startedAt").is_null() ? "running" : "paused"});
  }
  table(out, {"TIMER", "ELAPSED", "STATE"}, rows);
}

// Prints the client's own fields first, then a blank line and the table of its projects. The names
// object goes along with the projects for that table to use.
void client_view(std::string& out, const json::Value& data) {
  const auto& client = field(data, "client");
  line(out, text(field(client, "name")));
  field_line(out, "Email", field(client, "email"));
  field_line(out, "Address", field(client, "address"));
  // The number check must come before get<double>(), and it also leaves out the whole Rate line
  // for a client whose rate is null.
  if (const auto& rate = field(client, "defaultRate"); rate.is_number())
    field_line(out, "Rate", rate_text(rate.get<double>()));
  field_line(out, "Currency", field(client, "currency"));
  field_line(out, "Notes", field(client, "notes"));
  out += '\n';
  projects_table(out, field(data, "projects"), field(data, "names"));
}

// Open has an empty handler and prints nothing on success. Start and Status share the version read
// up front.
void app_view(std::string& out, const AppCommand& c, const json::Value& data) {
  const std::string version = text(field(data, "appVersion"));
  std::visit(
      Overload{
          [&](const AppCommand::Start&) {
            // Both outcomes are successes: launched only decides whether the text says that the
            // app runs now or that it already did.
            line(out, is_true(field(data, "launched"))
                          ? fmt::format("Hourlark {} is running in the background.", version)
                          : fmt::format("Hourlark {} was already running.", version));
            if (is_true(field(data, "tracking"))) line(out, "Tracking is on.");
          },
          [&](const AppCommand::Status&) {
            if (is_true(field(data, "running"))) {
              line(out, fmt::format("Hourlark {} is running.", version));
            } else {
              line(out, fmt::format("Hourlark {} is not running; nothing new is being tracked.", version));
              line(out, "Start it with `kelo app start`.");
            }
            line(out, fmt::format("Data: {}", text(field(data, "dataDir"))));
          },
          [&](const AppCommand::Open&) {},
          [&](const AppCommand::Quit&) {
            line(out, is_true(field(data, "alreadyClosed")) ? "Hourlark was not running." : "Hourlark quit.");
          },
      },
      c.v);
}

// The shape of data differs by subcommand, so handlers are not interchangeable. Add and Reject
// read an "id" field, Merge takes the data itself as the id, Split expects an array of ids, Edit
// and Approve count the data directly, and Rm counts what is under "deleted".
void entries_view(std::string& out, const EntryCommand& c, const json::Value& data, bool full) {
  std::visit(
      Overload{
          [&](const EntryCommand::List&) { entries_table(out, data); },
          [&](const EntryCommand::Show&) { entry_detail(out, data, full); },
          [&](const EntryCommand::Add&) {
            line(out, fmt::format("Added entry {}.", short_id(field(data, "id"))));
          },
          [&](const EntryCommand::Edit&) { line(out, fmt::format("Updated {}.", entry_count(data))); },
          [&](const EntryCommand::Approve&) { line(out, fmt::format("Approved {}.", entry_count(data))); },
          [&](const EntryCommand::Unapprove&) {
            line(out, fmt::format("Sent {} back to review.", entry_count(data)));
          },
          [&](const EntryCommand::Reject&) {
            line(out, fmt::format("Rejected the suggestion on {}.", short_id(field(data, "id"))));
          },
          [&](const EntryCommand::Split&) {
            // Joins the short ids with " and ", adding the separator only once something is there:
            // ids a and b give "Split into a and b."
            std::string ids;
            if (data.is_array())
              for (const auto& e : data) ids += (ids.empty() ? "" : " and ") + short_id(e);
            line(out, fmt::format("Split into {}.", ids));
          },
          [&](const EntryCommand::Merge&) { line(out, fmt::format("Merged into {}.", short_id(data))); },
          [&](const EntryCommand::Rm&) {
            line(out, fmt::format("Deleted {}.", entry_count(field(data, "deleted"))));
          },
          [&](const EntryCommand::Rebuild&) { line(out, fmt::format("Rebuilt {}.", entry_count(data))); },
          [&](const EntryCommand::Export&) {
            line(out, fmt::format("Wrote {} entries to {}.", json_text(field(data, "count")),
                                  text(field(data, "path"))));
          },
      },
      c.v);
}

// Shared confirmation for adding and editing projects, clients and categories; what is the noun
// put into the sentence. With "client", name Acme and id c1 the line reads "Saved client Acme
// (c1)."
void saved(std::string& out, const char* what, const json::Value& data) {
  line(out, fmt::format("Saved {} {} ({}).", what, text(field(data, "name")), text(field(data, "id"))));
}

// List prints one "key = value" line per flattened pair, and Get prints the bare value, without
// its key.
void settings_view(std::string& out, const SettingsCommand& c, const json::Value& data) {
  std::visit(Overload{
                 [&](const SettingsCommand::List&) {
                   std::vector<std::pair<std::string, std::string>> pairs;
                   flatten_settings("", data, pairs);
                   for (const auto& [k, v] : pairs) line(out, fmt::format("{} = {}", k, v));
                 },
                 [&](const SettingsCommand::Get&) { line(out, json_text(data)); },
                 [&](const SettingsCommand::Set& s) {
                   // The same converted key is used for looking up the value and for printing it,
                   // so the line shows the key as settings_key gives it, not as typed.
                   const std::string key = settings_key(s.key);
                   // The value is looked up in the reply, not taken from the command, so the user
                   // sees what the reply holds after the change. A path that is not found falls
                   // back to a JSON null.
                   line(out,
                        fmt::format("{} = {}", key, json_text(walk_settings(data, key).value_or(nullptr))));
                 },
             },
             c.v);
}

// One report row: its label, a sum per bucket, its entry count and billable sum.
struct ReportRow {
  // Also the identity of the row: report() looks rows up by this text.
  std::string label;
  // Milliseconds per interval between two neighbouring boundaries. The length is fixed when the
  // row is made and is the same for all rows of a report.
  std::vector<std::uint64_t> buckets;
  std::uint64_t entries = 0;
  std::uint64_t billable = 0;
  // Summed afresh on each call, so it stays right while cells are still being added.
  std::uint64_t total() const {
    std::uint64_t t = 0;
    for (auto b : buckets) t += b;
    return t;
  }
};

// Label for cells whose key is not a string. Groupings without a case of their own fall to "All".
std::string missing_key_label(ReportGroup by) {
  switch (by) {
    case ReportGroup::Project:
      return "No project";
    case ReportGroup::Client:
      return "No client";
    case ReportGroup::Category:
      return "Uncategorized";
    default:
      return "All";
  }
}

}  // namespace

// Works in three steps: fold the cells into rows, sort the rows by total, then build the headers
// and cells for the chosen period. Both layouts end with the same grand total line.
void report(std::string& out, ReportGroup by, ReportPeriod per, const json::Value& result) {
  std::vector<std::int64_t> edges;
  if (const auto& b = field(result, "boundaries"); b.is_array())
    for (const auto& e : b)
      if (is_unsigned(e)) edges.push_back(static_cast<std::int64_t>(e.get<std::uint64_t>()));
  // N boundaries enclose N - 1 buckets, so three edges give two. The empty case is handled apart
  // because 0 - 1 on an unsigned size would wrap to a huge count.
  const std::size_t bucket_count = edges.empty() ? 0 : edges.size() - 1;
  const auto& names = field(result, "names");

  std::vector<ReportRow> rows;
  if (const auto& cells = field(result, "cells"); cells.is_array()) {
    for (const auto& cell : cells) {
      // The label is settled in steps: the missing-key text first, then the key itself, then its
      // name if the reply has one. Key p1 with the name Acme shows as "Acme", and without a name
      // as "p1".
      std::string label = missing_key_label(by);
      if (const auto& key = field(cell, "key"); key.is_string()) {
        const auto& name = field(names, key.get<std::string>());
        label = name.is_string() ? name.get<std::string>() : key.get<std::string>();
      }
      // Cells with equal labels share a row, which is how one project's cells from several buckets
      // come together.
      auto row = std::find_if(rows.begin(), rows.end(), [&](const ReportRow& r) { return r.label == label; });
      if (row == rows.end()) {
        rows.push_back({label, std::vector<std::uint64_t>(bucket_count, 0), 0, 0});
        // push_back may move the vector's storage and invalidate iterators, so row has to be taken
        // again before it is used below.
        row = rows.end() - 1;
      }
      const std::uint64_t bucket = unsigned_or_zero(field(cell, "bucket"));
      // Keeps a bucket number from the reply from indexing past the vector: with two buckets, 0
      // and 1 are stored and 2 adds no time.
      if (bucket < bucket_count) row->buckets[bucket] += unsigned_or_zero(field(cell, "ms"));
      row->entries += unsigned_or_zero(field(cell, "entries"));
      row->billable += unsigned_or_zero(field(cell, "billableMs"));
    }
  }
  // Returns before any header is built, so an empty range prints this one line with no table and
  // no total.
  if (rows.empty()) {
    line(out, "No time in this range.");
    return;
  }
  // Largest total first. The stable sort keeps rows with equal totals in the order in which their
  // labels first appeared. The comparison must stay strict, since >= would break the ordering that
  // the sort requires.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const ReportRow& a, const ReportRow& b) { return a.total() > b.total(); });

  std::vector<std::string> headers{"GROUP"};
  std::vector<std::vector<std::string>> cells;
  std::uint64_t grand_total = 0;
  if (per == ReportPeriod::Total) {
    // One TIME column replaces the bucket columns, so time is summed over the whole range here.
    headers.insert(headers.end(), {"TIME", "ENTRIES", "BILLABLE"});
    for (const auto& r : rows) {
      cells.push_back({r.label, fmt_duration(r.total()), fmt::format("{}", r.entries),
                       r.billable == 0 ? "-" : fmt_duration(r.billable)});
      grand_total += r.total();
    }
  } else {
    // Days show as weekday and day number, weeks as month and day, and the remaining period as
    // month and year. Total never gets here, as the branch above takes it.
    const char* pattern = per == ReportPeriod::Day    ? "%a %-d"
                          : per == ReportPeriod::Week ? "%b %-d"
                                                      : "%b %Y";
    // A column is named after the start of its bucket. The last edge only closes the final bucket
    // and gets no column: three edges give two headers.
    for (std::size_t i = 0; i < bucket_count; ++i) headers.push_back(fmt_local(edges[i], pattern));
    headers.push_back("TOTAL");
    for (const auto& r : rows) {
      // The row must match the headers in length: the label, one cell per bucket, then the total.
      // An empty bucket shows "-" but still takes its cell.
      std::vector<std::string> row{r.label};
      for (auto b : r.buckets) row.push_back(b == 0 ? "-" : fmt_duration(b));
      row.push_back(fmt_duration(r.total()));
      cells.push_back(std::move(row));
      grand_total += r.total();
    }
  }
  table(out, headers, cells);
  out += '\n';
  line(out, fmt::format("Total {}", fmt_duration(grand_total)));
}

// Takes data by value because redaction edits it in place. The caller's string is only appended
// to, so text already in it stays.
void render(std::string& out, const Command* command, json::Value data, bool full, std::int64_t now_ms) {
  // Has to run before any view reads the data, the status screen of the next branch included.
  if (!full) redact(data);
  // With no command the user gets the same screen as for the status command. The return also
  // guards command->v below, which needs a pointer that is not null.
  if (!command) {
    status(out, data, now_ms);
    return;
  }
  // Focus commands all answer with the status screen and timer commands with the full timer table,
  // so a change shows in its context. UninstallPath and Completions print nothing here.
  std::visit(Overload{
                 [&](const Command::Status&) { status(out, data, now_ms); },
                 [&](const AppCommand& c) { app_view(out, c, data); },
                 [&](const TrackCommand& c) {
                   if (std::holds_alternative<TrackCommand::Idle>(c.v)) {
                     line(out, fmt::format("Time counts as idle after {} minutes without input.",
                                           json_text(field(data, "idleThresholdMinutes"))));
                   } else {
                     // The on or off text comes from the reply's captureEnabled, not from what the
                     // command asked for.
                     line(out,
                          is_true(field(data, "captureEnabled")) ? "Tracking is on." : "Tracking is off.");
                   }
                 },
                 [&](const FocusCommand&) { status(out, data, now_ms); },
                 [&](const TimerCommand&) { timers_table(out, data, now_ms); },
                 [&](const EntryCommand& c) { entries_view(out, c, data, full); },
                 [&](const Command::Review&) {
                   const auto& entries = field(data, "entries");
                   // Only a real, empty array counts as nothing to review; other data goes to the
                   // table.
                   if (entries.is_array() && entries.empty()) {
                     line(out, "Nothing to review.");
                   } else {
                     entries_table(out, data);
                   }
                 },
                 [&](const ReportArgs& r) { report(out, r.by, r.per, data); },
                 [&](const ProjectCommand& c) {
                   // A nested visit picks the subcommand. Adding and editing share one
                   // confirmation, and removal prints a fixed line without reading the reply.
                   std::visit(Overload{
                                  [&](const ProjectCommand::List&) {
                                    projects_table(out, field(data, "projects"), field(data, "names"));
                                  },
                                  [&](const ProjectCommand::Show&) { project_detail(out, data); },
                                  [&](const ProjectCommand::Add&) { saved(out, "project", data); },
                                  [&](const ProjectCommand::Edit&) { saved(out, "project", data); },
                                  [&](const ProjectCommand::Rm&) { line(out, "Deleted the project."); },
                              },
                              c.v);
                 },
                 [&](const ClientCommand& c) {
                   std::visit(Overload{
                                  [&](const ClientCommand::List&) { clients_table(out, data); },
                                  [&](const ClientCommand::Show&) { client_view(out, data); },
                                  [&](const ClientCommand::Add&) { saved(out, "client", data); },
                                  [&](const ClientCommand::Edit&) { saved(out, "client", data); },
                                  [&](const ClientCommand::Rm&) { line(out, "Deleted the client."); },
                              },
                              c.v);
                 },
                 [&](const CategoryCommand& c) {
                   std::visit(Overload{
                                  [&](const CategoryCommand::List&) { categories_table(out, data); },
                                  [&](const CategoryCommand::Add&) { saved(out, "category", data); },
                                  [&](const CategoryCommand::Edit&) { saved(out, "category", data); },
                                  [&](const CategoryCommand::Rm&) { line(out, "Deleted the category."); },
                              },
                              c.v);
                 },
                 [&](const SettingsCommand& c) { settings_view(out, c, data); },
                 [&](const Command::Paths&) {
                   // The labels are padded to ten characters, so the three paths start in the same
                   // column.
                   line(out, "Settings: " + text(field(data, "configFile")));
                   line(out, "Data:     " + text(field(data, "dataDir")));
                   line(out, "Database: " + text(field(data, "databaseFile")));
                 },
                 [&](const Command::InstallPath&) {
                   line(out, fmt::format("{} points to {}. Add its folder to PATH if it is not there yet.",
                                         text(field(data, "path")), text(field(data, "executable"))));
                 },
                 [&](const Command::UninstallPath&) {},
                 [&](const Command::Completions&) {},
             },
             command->v);
}

}  // namespace render
