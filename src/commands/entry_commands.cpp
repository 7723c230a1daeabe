// The time-entry commands: decode the arguments, run the one core/services
// operation that the socket runs too (it takes the store lock for a change
// and a reading connection for a query), tell the windows when entries
// changed, answer. The queries run on the command runtime, off the main
// thread; the changes run in the dispatcher.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "activity/entries_export.h"
#include "activity/history/entry_json.h"
#include "activity/history/entry_payloads.h"
#include "activity/reports.h"
#include "ai/entries_with_ai.h"
#include "app/notifiers.h"
#include "commands/locked.h"
#include "commands/registry.h"
#include "commands/reply.h"
#include "services/entries.h"
#include "settings/paths.h"
#include "util/try.h"

namespace commands {

namespace {

using activity::TimeEntry;
using Ids = std::vector<std::string>;

// Answers `reply` and, when the change succeeded, tells the windows.
Answer changed(const Call& call, Answer reply) {
  // The reply is built before this runs, so the service call has finished and its record is
  // already JSON when the windows hear of it. A failed change sends nothing and hands its error on
  // untouched.
  if (reply) lib::notify_entries_changed(call.app());
  return reply;
}

json::Value entries_json(const std::vector<TimeEntry>& entries) {
  return array_of(entries, commands::time_entry_json);
}

// Both bounds arrive unsigned and pass through as_signed_ms, so a page can ask for an open end:
// 18446744073709551615 becomes 9223372036854775807, where a plain cast would give -1 and turn the
// range upside down.
Answer list_time_entries(const Call& call) {
  const auto start = TRY(call.arg<std::uint64_t>("startMs"));
  const auto end = TRY(call.arg<std::uint64_t>("endMs"));
  return reply(services::list_entries_between(call.state(), as_signed_ms(start), as_signed_ms(end)),
               entries_json);
}

Answer get_entry_detail(const Call& call) {
  const auto id = TRY(call.arg<std::string>("id"));
  // This writer returns a finished Response, so `reply` passes it on as it is. A writer that
  // returned the text as a json::Value would have it encoded a second time, as one quoted string.
  return reply(services::entry_detail(call.state(), id), [](const activity::EntryDetail& detail) {
    return Response::json_text(write_entry_detail(detail));
  });
}

// Edits one entry through the same service call as the bulk edit, with a list of one id, and
// answers a single object where the bulk edit answers an array.
Answer update_time_entry(const Call& call) {
  const auto id = TRY(call.arg<std::string>("id"));
  const auto patch = TRY(call.arg<activity::UpdateTimeEntry>("patch"));
  const Ids ids{id};
  auto edited = services::edit_entries(call.state(), ids, patch, now());
  // An edit can succeed and still return no entries. That has to be caught before the writer
  // below, because front() on an empty vector is undefined. Returning here also skips `changed`,
  // so the windows get no notice.
  if (edited && edited->empty()) return std::unexpected(std::string("The entry could not be updated."));
  return changed(call, reply(std::move(edited), [](std::vector<TimeEntry>& entries) {
                   return commands::time_entry_json(entries.front());
                 }));
}

// Here an empty result is a valid answer: the page gets [] and the windows are still told, since
// `changed` looks only at success and not at how many entries came back.
Answer update_time_entries(const Call& call) {
  const auto ids = TRY(call.arg<Ids>("ids"));
  const auto patch = TRY(call.arg<activity::UpdateTimeEntry>("patch"));
  return changed(call, reply(services::edit_entries(call.state(), ids, patch, now()), entries_json));
}

Answer approve_time_entries(const Call& call) {
  const auto ids = TRY(call.arg<Ids>("ids"));
  return changed(call, reply(services::approve_entries(call.state(), ids, now()), entries_json));
}

Answer unapprove_time_entries(const Call& call) {
  const auto ids = TRY(call.arg<Ids>("ids"));
  return changed(call, reply(services::unapprove_entries(call.state(), ids, now()), entries_json));
}

// The service returns no record, so the one-argument `reply` is chosen and success answers null.
Answer reject_time_entry(const Call& call) {
  const auto id = TRY(call.arg<std::string>("id"));
  return changed(call, reply(services::reject_entry(call.state(), id, now())));
}

// The split point is clamped like the range bounds above, and the answer is an array of two
// entries.
Answer split_time_entry(const Call& call) {
  const auto id = TRY(call.arg<std::string>("id"));
  const auto at_ms = TRY(call.arg<std::uint64_t>("atMs"));
  return changed(call, reply(services::split_entry(call.state(), id, as_signed_ms(at_ms), now()),
                             [](std::pair<TimeEntry, TimeEntry>& both) {
                               // The array follows the order of the pair, first and then second,
                               // so the page can rely on the positions.
                               return entries_json({std::move(both.first), std::move(both.second)});
                             }));
}

// The two ids are not interchangeable: they reach the service as primary and then secondary. The
// answer is the one entry the service returns, as an object and not an array.
Answer merge_time_entries(const Call& call) {
  const auto primary = TRY(call.arg<std::string>("primaryId"));
  const auto secondary = TRY(call.arg<std::string>("secondaryId"));
  return changed(call, reply(services::merge_entries(call.state(), primary, secondary, now()),
                             commands::time_entry_json));
}

// Shared by the single and the bulk delete, so both have the same notice to the windows and the
// same null answer.
Answer delete_entries(const Call& call, const Ids& ids) {
  return changed(call, reply(services::delete_entries(call.state(), ids, now())));
}

// TRY sits inside the braces of the list: when the id cannot be decoded, this function returns the
// error before delete_entries is called.
Answer delete_time_entry(const Call& call) {
  return delete_entries(call, Ids{TRY(call.arg<std::string>("id"))});
}
Answer delete_time_entries(const Call& call) { return delete_entries(call, TRY(call.arg<Ids>("ids"))); }

Answer create_time_entry(const Call& call) {
  const auto entry = TRY(call.arg<activity::NewTimeEntry>("entry"));
  return changed(call, reply(services::create_entry(call.state(), entry, now()), commands::time_entry_json));
}

Answer rebuild_time_entries(const Call& call) {
  const auto start = TRY(call.arg<std::uint64_t>("startMs"));
  const auto end = TRY(call.arg<std::uint64_t>("endMs"));
  return changed(call,
                 reply(services::rebuild_entries(call.state(), as_signed_ms(start), as_signed_ms(end), now()),
                       entries_json));
}

// One command serves both directions. The service's flag is the opposite of the page's: redo =
// true is passed on as false, redo = false as true.
Answer undo(const Call& call) {
  const auto redo = TRY(call.arg<bool>("redo"));
  auto label = services::undo_or_redo(call.state(), !redo, now());
  // The label has three outcomes. An error falls through to `reply` and becomes the rejection
  // text, a success without a label ends here as null with no notice to the windows, and a success
  // with a label goes on as a change.
  if (label && !*label) return Response::null();
  // The writer may dereference the optional because the empty case has returned above. Moving that
  // test below this line would break it.
  return changed(call,
                 reply(std::move(label), [](std::optional<std::string>& l) { return json::Value(*l); }));
}

Answer query_time_entries(const Call& call) {
  const auto filter = TRY(call.arg<activity::EntryFilter>("filter"));
  // A call without a limit gets the largest page. With the clamp below, an explicit 0 becomes 1,
  // and anything above the maximum becomes the maximum.
  const auto asked = TRY(call.optional_arg<std::uint32_t>("limit")).value_or(ai::store::kMaxEntryListLimit);
  // The page gets at least one entry and at most the store's largest page,
  // whatever it asks for.
  const std::uint32_t limit = std::clamp<std::uint32_t>(asked, 1, ai::store::kMaxEntryListLimit);
  return reply(services::query_entries(call.state(), filter, limit),
               [](const services::EntryPage& page) { return entries_json(page.entries); });
}

json::Value rollup_row(const activity::ReportRow& row) {
  json::Value o = json::Value::object();
  // A row without a key still carries the field, as JSON null, so each row has the same seven
  // fields. Both arms are wrapped in json::Value to give the conditional one type.
  o["key"] = row.key ? json::Value(*row.key) : json::Value(nullptr);
  o["bucket"] = row.bucket;
  o["ms"] = row.total_ms;
  o["entries"] = row.entries;
  o["approvedMs"] = row.approved_ms;
  o["pending"] = row.pending;
  o["billableMs"] = row.billable_ms;
  return o;
}

Answer entry_rollup(const Call& call) {
  const auto filter = TRY(call.arg<activity::EntryFilter>("filter"));
  const auto boundaries = TRY(call.arg<std::vector<std::uint64_t>>("boundaries"));
  const auto group_word = TRY(call.arg<std::string>("groupBy"));
  // The grouping word is parsed after the arguments are decoded and before the report runs, so an
  // unknown word ends the command without touching the store.
  const auto group = TRY(activity::parse_report_group(group_word));
  return reply(services::run_report(call.state(), filter, boundaries, group),
               [](const std::vector<activity::ReportRow>& rows) { return array_of(rows, rollup_row); });
}

Answer export_time_entries(const Call& call) {
  const auto filter = TRY(call.arg<activity::EntryFilter>("filter"));
  const auto format_word = TRY(call.arg<std::string>("format"));
  const auto format = TRY(activity::parse_export_format(format_word));
  // The downloads folder may be unknown. It is tested before the export starts, so in that case no
  // entries are read and no file is written.
  const auto downloads = settings::places().downloads_dir;
  if (!downloads) return std::unexpected(std::string("unknown path"));
  return reply(services::export_entries_to_file(call.state(), filter, format, *downloads),
               [](const activity::ExportFile& file) {
                 // The page gets the path and the entry count, not the exported content, which
                 // stays in the file.
                 json::Value o = json::Value::object();
                 o["path"] = file.path;
                 o["count"] = file.count;
                 return o;
               });
}

}  // namespace

void add_entry_commands(Registry& r) {
  r.add("undo", undo);
  r.add("list_time_entries", list_time_entries, Mode::Async);
  r.add("get_entry_detail", get_entry_detail, Mode::Async);
  r.add("update_time_entry", update_time_entry);
  r.add("approve_time_entries", approve_time_entries);
  r.add("unapprove_time_entries", unapprove_time_entries);
  r.add("reject_time_entry", reject_time_entry);
  r.add("split_time_entry", split_time_entry);
  r.add("merge_time_entries", merge_time_entries);
  r.add("delete_time_entry", delete_time_entry);
  r.add("delete_time_entries", delete_time_entries);
  r.add("create_time_entry", create_time_entry);
  // Unlike the other changes in this list, this one is Async, so its notice to the windows is also
  // sent from the runtime and not from the main thread.
  r.add("rebuild_time_entries", rebuild_time_entries, Mode::Async);
  r.add("query_time_entries", query_time_entries, Mode::Async);
  r.add("entry_rollup", entry_rollup, Mode::Async);
  r.add("export_time_entries", export_time_entries, Mode::Async);
  r.add("update_time_entries", update_time_entries);
}

}  // namespace commands
