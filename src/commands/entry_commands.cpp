// The time-entry commands: decode, lock the store (or the reading connection
// for the three filtered reads), run one operation of the store or the entry
// history, release, tell the windows when entries changed, answer.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "activity/clock.h"
#include "activity/entries_export.h"
#include "activity/history/approval.h"
#include "activity/history/deletion.h"
#include "activity/history/entry_edits.h"
#include "activity/history/entry_json.h"
#include "activity/history/entry_payloads.h"
#include "activity/history/split_merge.h"
#include "activity/history/undo_redo.h"
#include "activity/reports.h"
#include "activity/store_entries.h"
#include "ai/entries_with_ai.h"
#include "app/notifiers.h"
#include "commands/locked.h"
#include "commands/registry.h"
#include "settings/paths.h"
#include "util/try.h"

namespace commands {

namespace {

using activity::ActivityStore;
using Ids = std::vector<std::string>;

// Who approves what the user approves in the interface.
constexpr std::string_view kApprover = "user";
// The default and largest page of query_time_entries.
constexpr std::uint32_t kDefaultQueryLimit = 5000;

// Answers `reply` and, when the change succeeded, tells the windows.
Answer changed(const Call& call, Answer reply) {
  if (reply) lib::notify_entries_changed(call.app());
  return reply;
}

template <class F>
Answer on_store(const Call& call, F&& body) {
  return locked(call.state().store, std::forward<F>(body));
}

template <class F>
Answer on_reader(const Call& call, F&& body) {
  return locked(call.state().reader, std::forward<F>(body));
}

Answer entries_reply(const db::Result<std::vector<activity::TimeEntry>>& r) {
  return answer(reply_entries(r));
}

Answer list_time_entries(const Call& call) {
  const auto start = TRY(call.arg<std::uint64_t>("startMs"));
  const auto end = TRY(call.arg<std::uint64_t>("endMs"));
  return on_store(call, [&](ActivityStore& s) {
    return entries_reply(
        ai::store::list_entries_with_ai(s.connection, as_signed_ms(start), as_signed_ms(end)));
  });
}

Answer get_entry_detail(const Call& call) {
  const auto id = TRY(call.arg<std::string>("id"));
  return on_store(call, [&](ActivityStore& s) -> Answer {
    auto detail = activity::load_entry_detail(s, id);
    if (!detail) return std::unexpected(detail.error());
    return Response::json_text(write_entry_detail(*detail));
  });
}

Answer update_time_entry(const Call& call) {
  const auto id = TRY(call.arg<std::string>("id"));
  const auto patch = TRY(call.arg<activity::UpdateTimeEntry>("patch"));
  const std::int64_t at = now();
  return changed(call, on_store(call, [&](ActivityStore& s) -> Answer {
                   const Ids ids{id};
                   auto edited = TRY(activity::history::edit_entries(s, ids, patch, at));
                   if (edited.empty()) return std::unexpected(std::string("The entry could not be updated."));
                   return answer(reply_entry(edited.front()));
                 }));
}

Answer update_time_entries(const Call& call) {
  const auto ids = TRY(call.arg<Ids>("ids"));
  const auto patch = TRY(call.arg<activity::UpdateTimeEntry>("patch"));
  const std::int64_t at = now();
  return changed(call, on_store(call, [&](ActivityStore& s) {
                   return entries_reply(activity::history::edit_entries(s, ids, patch, at));
                 }));
}

// Approve or unapprove, then the entries as stored afterwards.
template <class Op>
Answer approval(const Call& call, Op op) {
  const auto ids = TRY(call.arg<Ids>("ids"));
  const std::int64_t at = now();
  return changed(call, on_store(call, [&](ActivityStore& s) -> Answer {
                   TRY(op(s, ids, at));
                   return entries_reply(activity::get_time_entries(s, ids));
                 }));
}

Answer approve_time_entries(const Call& call) {
  return approval(call, [](ActivityStore& s, const Ids& ids, std::int64_t at) {
    return activity::history::approve_entries(s, ids, kApprover, at);
  });
}

Answer unapprove_time_entries(const Call& call) {
  return approval(call, [](ActivityStore& s, const Ids& ids, std::int64_t at) {
    return activity::history::unapprove_entries(s, ids, at);
  });
}

Answer reject_time_entry(const Call& call) {
  const auto id = TRY(call.arg<std::string>("id"));
  const std::int64_t at = now();
  return changed(call, on_store(call, [&](ActivityStore& s) -> Answer {
                   TRY(activity::history::reject_entry(s, id, at));
                   return Response::null();
                 }));
}

Answer split_time_entry(const Call& call) {
  const auto id = TRY(call.arg<std::string>("id"));
  const auto at_ms = TRY(call.arg<std::uint64_t>("atMs"));
  const std::int64_t at = now();
  return changed(
      call, on_store(call, [&](ActivityStore& s) -> Answer {
        auto [first, second] = TRY(activity::history::split_entry(s, id, as_signed_ms(at_ms), at));
        return entries_reply(std::vector<activity::TimeEntry>{std::move(first), std::move(second)});
      }));
}

Answer merge_time_entries(const Call& call) {
  const auto primary = TRY(call.arg<std::string>("primaryId"));
  const auto secondary = TRY(call.arg<std::string>("secondaryId"));
  const std::int64_t at = now();
  return changed(call, on_store(call, [&](ActivityStore& s) {
                   return answer(reply_entry(activity::history::merge_entries(s, primary, secondary, at)));
                 }));
}

// The shared body of the two delete commands.
Answer delete_entries(const Call& call, const Ids& ids) {
  const std::int64_t at = now();
  return changed(call, on_store(call, [&](ActivityStore& s) -> Answer {
                   TRY(activity::history::delete_with_undo(s, ids, std::nullopt, std::nullopt, at));
                   return Response::null();
                 }));
}

Answer delete_time_entry(const Call& call) {
  return delete_entries(call, Ids{TRY(call.arg<std::string>("id"))});
}
Answer delete_time_entries(const Call& call) { return delete_entries(call, TRY(call.arg<Ids>("ids"))); }

Answer create_time_entry(const Call& call) {
  const auto entry = TRY(call.arg<activity::NewTimeEntry>("entry"));
  const std::int64_t at = now();
  return changed(call, on_store(call, [&](ActivityStore& s) {
                   return answer(reply_entry(activity::history::create_manual_entry(s, entry, at)));
                 }));
}

Answer rebuild_time_entries(const Call& call) {
  const auto start = TRY(call.arg<std::uint64_t>("startMs"));
  const auto end = TRY(call.arg<std::uint64_t>("endMs"));
  const std::int64_t at = now();
  return changed(
      call, on_store(call, [&](ActivityStore& s) {
        return entries_reply(activity::rebuild_entries(s, as_signed_ms(start), as_signed_ms(end), at));
      }));
}

Answer undo(const Call& call) {
  const auto redo = TRY(call.arg<bool>("redo"));
  const std::int64_t at = now();
  auto label = TRY(locked(call.state().store,
                          [&](ActivityStore& s) { return activity::history::undo_or_redo(s, !redo, at); }));
  if (!label) return Response::null();
  lib::notify_entries_changed(call.app());
  return Response::json(json::Value(*label));
}

Answer query_time_entries(const Call& call) {
  const auto filter = TRY(call.arg<activity::EntryFilter>("filter"));
  const auto limit = TRY(call.optional_arg<std::uint32_t>("limit")).value_or(kDefaultQueryLimit);
  return on_reader(call, [&](db::Connection& c) {
    return entries_reply(ai::store::query_entries_with_ai(c, filter, limit));
  });
}

json::Value rollup_row(const activity::ReportRow& row) {
  json::Value o = json::Value::object();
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
  const auto group = TRY(activity::parse_report_group(group_word));
  return on_reader(call, [&](db::Connection& c) -> Answer {
    auto rows = TRY(activity::run_report(c, filter, boundaries, group));
    json::Value out = json::Value::array();
    for (const auto& row : rows) out.push_back(rollup_row(row));
    return Response::json(out);
  });
}

Answer export_time_entries(const Call& call) {
  const auto filter = TRY(call.arg<activity::EntryFilter>("filter"));
  const auto format_word = TRY(call.arg<std::string>("format"));
  activity::ExportFormat format;
  if (format_word == "json") {
    format = activity::ExportFormat::Json;
  } else if (format_word == "csv") {
    format = activity::ExportFormat::Csv;
  } else {
    return std::unexpected(fmt::format("unknown export format {}", format_word));
  }
  const auto home = settings::home_dir();
  if (!home) return std::unexpected(std::string("unknown path"));
  const std::filesystem::path folder = *home / "Downloads";
  return on_reader(call, [&](db::Connection& c) -> Answer {
    auto file = TRY(activity::export_entries_to_file(c, filter, format, folder));
    json::Value o = json::Value::object();
    o["path"] = file.path;
    o["count"] = file.count;
    return Response::json(o);
  });
}

}  // namespace

void add_entry_commands(Registry& r) {
  r.add("undo", undo);
  r.add("list_time_entries", list_time_entries);
  r.add("get_entry_detail", get_entry_detail);
  r.add("update_time_entry", update_time_entry);
  r.add("approve_time_entries", approve_time_entries);
  r.add("unapprove_time_entries", unapprove_time_entries);
  r.add("reject_time_entry", reject_time_entry);
  r.add("split_time_entry", split_time_entry);
  r.add("merge_time_entries", merge_time_entries);
  r.add("delete_time_entry", delete_time_entry);
  r.add("delete_time_entries", delete_time_entries);
  r.add("create_time_entry", create_time_entry);
  r.add("rebuild_time_entries", rebuild_time_entries);
  r.add("query_time_entries", query_time_entries);
  r.add("entry_rollup", entry_rollup);
  r.add("export_time_entries", export_time_entries);
  r.add("update_time_entries", update_time_entries);
}

}  // namespace commands
