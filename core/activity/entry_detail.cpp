/*
 * Loads one entry with its segments, time per application and title, events, suggestions and
 * classify job. The entry is read first, because its bounds select the segments and its category
 * and project feed the rule suggestion. One pass over the segments collects the times; percentages
 * and sorting follow once the total is known.
 */
#include "activity/entry_detail.h"

#include <algorithm>
#include <map>

#include "activity/segment.h"
#include "util/try.h"

namespace activity {

namespace {

// Without the check a negative difference would become a huge unsigned number.
std::uint64_t span_ms(std::int64_t start, std::int64_t end) {
  return end > start ? static_cast<std::uint64_t>(end - start) : 0;
}

db::Result<std::vector<EntryEvent>> load_events(db::Connection& conn, std::string_view id) {
  static constexpr std::string_view kSql = R"sql(
    SELECT id, entry_id, kind, actor, payload, at
    FROM entry_events
    WHERE entry_id = ?1
    ORDER BY at ASC;
  )sql";
  auto st = TRY(conn.query(kSql, id));
  std::vector<EntryEvent> out;
  while (TRY(st.step())) out.push_back(TRY(read_entry_event_row(st)));
  return out;
}

}  // namespace

// Loose segments count only when they lie wholly inside the entry. A NULL ended_at fails the
// comparison, so an open loose one is left out.
db::Result<EntryDetail> load_entry_detail(db::Connection& conn, std::string_view id) {
  static constexpr std::string_view kSegments = R"sql(
    SELECT id, app, title, kind, label, started_at, ended_at, reviewed, app_id, bundle_id, url, domain, entry_id
    FROM segments
    WHERE entry_id = ?1 OR (entry_id IS NULL AND started_at >= ?2 AND ended_at <= ?3 AND kind != 'break')
    ORDER BY started_at ASC;
  )sql";

  EntryDetail d;
  d.entry = TRY(get_time_entry(conn, id));

  std::uint64_t total = 0;
  std::vector<AppShare> apps;  // in order of first appearance, for a stable sort
  // Holds positions in d.titles, which stay valid when push_back moves the elements.
  std::map<std::pair<std::string, std::string>, std::size_t> title_index;
  {
    auto st = TRY(conn.query(kSegments, id, d.entry.started_at, d.entry.ended_at));
    while (TRY(st.step())) {
      Segment s = TRY(read_segment_row(st));
      // Breaks are listed but add no time, so percentages refer to work alone.
      if (s.kind != kKindBreak) {
        // An open segment counts up to the entry's end; nothing is clipped.
        const std::uint64_t ms = span_ms(s.started_at, s.ended_at.value_or(d.entry.ended_at));
        total += ms;
        auto app = std::find_if(apps.begin(), apps.end(), [&](const AppShare& a) { return a.app == s.app; });
        if (app == apps.end()) app = apps.insert(apps.end(), AppShare{s.app, 0, 0});
        app->duration_ms += ms;
        auto [it, inserted] = title_index.try_emplace({s.title, s.app}, d.titles.size());
        if (inserted) d.titles.push_back(TitleShare{s.title, s.app, s.started_at, 0});
        d.titles[it->second].duration_ms += ms;
      }
      // Must come last: the move empties `s`.
      d.segments.push_back(std::move(s));
    }
  }
  // For example, 30 and 10 minutes give 75 and 25 percent.
  for (auto& a : apps)
    a.percentage = total == 0 ? 0.0 : static_cast<double>(a.duration_ms) / static_cast<double>(total) * 100.0;
  std::stable_sort(apps.begin(), apps.end(),
                   [](const AppShare& a, const AppShare& b) { return a.duration_ms > b.duration_ms; });
  std::stable_sort(d.titles.begin(), d.titles.end(),
                   [](const TitleShare& a, const TitleShare& b) { return a.duration_ms > b.duration_ms; });
  d.apps = std::move(apps);

  d.events = TRY(load_events(conn, id));
  d.suggestions = TRY(ai::store::latest_suggestions(conn, id));
  // Needs d.suggestions, so it runs after they are loaded.
  d.rule_suggestion = TRY(
      ai::store::suggest_rule_for_entry(conn, id, d.entry.category_id, d.entry.project_id, d.suggestions));
  d.job = TRY(ai::store::get_classify_job(conn, id));
  return d;
}

}  // namespace activity
