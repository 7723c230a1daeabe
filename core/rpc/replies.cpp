/*
 * Turns domain records into sorted-key JSON for the replies. Segments, entries, projects, clients
 * and categories are first written by the commands serializers and then passed through
 * json::sorted, while timers, statistics, rules, ticks and report cells are filled in member by
 * member. Most list functions map a single-record conversion over a span with array_of. Entry
 * details take a detour through text and can fail; the other functions return the value directly.
 */
#include "rpc/replies.h"

#include "activity/history/entry_json.h"
#include "projects/catalog_json.h"

namespace rpc {

namespace {

template <class T>
Json sorted_or_null(const std::optional<T>& v) {
  return json::or_null<Json>(v);
}

// Keeps the order of the items and gives an empty array, not null, for an empty span. T is deduced
// from the span, so callers must pass a std::span; a vector would not match.
template <class T, class F>
Json array_of(std::span<const T> items, F to_json) {
  Json out = Json::array();
  for (const auto& item : items) out.push_back(to_json(item));
  return out;
}

}  // namespace

Json timers_to_json(const activity::TimerList& timers) {
  Json out = Json::array();
  for (const auto& t : timers) {
    Json o = Json::object();
    o["id"] = t.id;
    o["label"] = t.label;
    o["accumulatedMs"] = t.accumulated_ms;
    o["startedAt"] = sorted_or_null(t.started_at);
    o["createdAt"] = t.created_at;
    out.push_back(std::move(o));
  }
  return out;
}

Json segment_to_json(const activity::Segment& segment) {
  return json::sorted(commands::segment_json(segment));
}

Json entry_to_json(const activity::TimeEntry& entry) {
  return json::sorted(commands::time_entry_json(entry));
}

Json entries_to_json(std::span<const activity::TimeEntry> entries) {
  return array_of(entries, entry_to_json);
}

services::Result<Json> entry_detail_to_json(const activity::EntryDetail& detail) {
  // The detail is written as JSON text, so it is parsed back into a value before its keys can be
  // sorted. A parse failure becomes a failed error carrying the parser's text.
  auto value = json::parse_text(commands::write_entry_detail(detail));
  if (!value) return std::unexpected(services::Error::failed(std::move(value).error()));
  return json::sorted(*value);
}

Json project_to_json(const projects::Project& project) {
  return json::sorted(commands::serialize_project(project));
}

Json projects_to_json(std::span<const projects::Project> projects) {
  return array_of(projects, project_to_json);
}

Json project_stats_to_json(const projects::ProjectStats& s) {
  // The order of these assignments has no effect on the output: Json sorts its keys, so
  // billableMonthMs comes out before billableMs, and both before projectId.
  Json o = Json::object();
  o["projectId"] = s.project_id;
  o["entries"] = s.entries;
  o["totalMs"] = s.total_ms;
  o["rangeMs"] = s.range_ms;
  o["monthMs"] = s.month_ms;
  o["billableMs"] = s.billable_ms;
  o["billableMonthMs"] = s.billable_month_ms;
  o["unbilledMs"] = s.unbilled_ms;
  o["unbilledEntries"] = s.unbilled_entries;
  o["lastActivity"] = sorted_or_null(s.last_activity);
  return o;
}

Json project_rules_to_json(std::span<const projects::ProjectRule> rules) {
  return array_of(rules, [](const projects::ProjectRule& r) {
    Json o = Json::object();
    o["id"] = r.id;
    o["matchKind"] = r.match_kind;
    o["pattern"] = r.pattern;
    o["origin"] = r.origin;
    return o;
  });
}

Json client_to_json(const projects::Client& client) {
  return json::sorted(commands::serialize_client(client));
}

Json clients_to_json(std::span<const projects::Client> clients) { return array_of(clients, client_to_json); }

Json category_to_json(const projects::Category& category) {
  return json::sorted(commands::serialize_category(category));
}

Json categories_to_json(std::span<const projects::Category> categories) {
  return array_of(categories, category_to_json);
}

Json tick_to_json(const activity::ActivityTick& tick) {
  Json o = Json::object();
  o["current"] = tick.current ? segment_to_json(*tick.current) : Json(nullptr);
  o["trackedMs"] = tick.tracked_ms;
  o["focusMs"] = tick.focus_ms;
  o["breakMs"] = tick.break_ms;
  o["unreviewed"] = tick.unreviewed;
  o["idleMs"] = tick.idle_ms;
  o["idleThresholdMs"] = tick.idle_threshold_ms;
  o["captureEnabled"] = tick.capture_enabled;
  o["inTrackingHours"] = tick.in_tracking_hours;
  o["trackingActive"] = tick.tracking_active;
  // An empty string counts as no value here and is sent as null, as is a missing current segment;
  // the key itself stays in the object.
  o["captureSource"] = tick.capture_source.empty() ? Json(nullptr) : Json(tick.capture_source);
  o["captureProblem"] = tick.capture_problem.empty() ? Json(nullptr) : Json(tick.capture_problem);
  return o;
}

Json names_to_json(const services::Names& names) {
  // Starting from object() makes an empty map come out as {}. Each id becomes a member name, so an
  // id met twice would keep the last name.
  Json o = Json::object();
  for (const auto& [id, name] : names) o[id] = name;
  return o;
}

Json report_cells_to_json(std::span<const activity::ReportRow> rows) {
  // Gives one cell per row, in row order; a row without a key keeps its place, with key null.
  return array_of(rows, [](const activity::ReportRow& r) {
    Json o = Json::object();
    o["key"] = sorted_or_null(r.key);
    o["bucket"] = r.bucket;
    o["ms"] = r.total_ms;
    o["entries"] = r.entries;
    o["approvedMs"] = r.approved_ms;
    o["pending"] = r.pending;
    o["billableMs"] = r.billable_ms;
    return o;
  });
}

Json numbers_to_json(std::span<const std::uint64_t> numbers) {
  Json out = Json::array();
  for (auto n : numbers) out.push_back(n);
  return out;
}

Json texts_to_json(std::span<const std::string> texts) {
  Json out = Json::array();
  for (const auto& t : texts) out.push_back(t);
  return out;
}

}  // namespace rpc
