/*
 * Carries the criteria for choosing entries between JSON, a plain value and SQL. A filter read by
 * from_value goes to time_entry_filter_clauses, which checks it and builds conditions joined by
 * AND. A condition and its parameters are appended in the same step, which keeps the placeholders
 * and the values in the same order for binding by position. The conditions use the aliases te and
 * p, so the query around them must define both.
 */
#include "activity/entry_filter.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <fmt/format.h>

#include <limits>

#include "activity/entry_words.h"
#include "util/try.h"

namespace activity {

json::Result<EntryFilter> EntryFilter::from_value(const json::Value& v) {
  EntryFilter f;
  auto r = json::Record("struct EntryFilter")
               .defaulted("startMs", f.start_ms)
               .defaulted("endMs", f.end_ms)
               .defaulted("categoryId", f.category_id)
               .defaulted("projectId", f.project_id)
               .defaulted("clientId", f.client_id)
               .defaulted("app", f.app)
               .defaulted("status", f.status)
               .defaulted("billable", f.billable)
               .defaulted("search", f.search)
               .read(v);
  if (!r) return std::unexpected(std::move(r).error());
  return f;
}

json::Value EntryFilter::to_json() const {
  auto opt = [](const auto& o) { return o ? json::Value(*o) : json::Value(nullptr); };
  json::Value j = json::Value::object();
  j["startMs"] = start_ms;
  j["endMs"] = end_ms;
  j["categoryId"] = opt(category_id);
  j["projectId"] = opt(project_id);
  j["clientId"] = opt(client_id);
  j["app"] = opt(app);
  j["status"] = opt(status);
  j["billable"] = opt(billable);
  j["search"] = opt(search);
  return j;
}

std::vector<std::string> search_words(const std::string& search) {
  std::vector<std::string> words;
  std::string word;
  // Closes the current word. Once the limit is reached, further words are cleared without being
  // stored.
  auto finish = [&] {
    if (!word.empty() && words.size() < kMaxSearchWords) words.push_back(word);
    word.clear();
  };
  const auto* s = reinterpret_cast<const uint8_t*>(search.data());
  const auto n = static_cast<int32_t>(search.size());
  int32_t i = 0;
  while (i < n) {
    int32_t start = i;
    UChar32 c;
    // Moves i past one code point and sets c negative for malformed bytes, which then stay in the
    // word unchanged.
    U8_NEXT(s, i, n, c);
    if (c >= 0 && u_isUWhiteSpace(c)) {
      finish();
    } else if (c != '%') {
      // Copies the bytes of the whole code point. A "%" is skipped without ending the word, so
      // "a%b" becomes "ab".
      word.append(search, static_cast<size_t>(start), static_cast<size_t>(i - start));
    }
  }
  // The last word has no white space after it to close it.
  finish();
  return words;
}

}  // namespace activity

namespace rpc {

using activity::SqlValue;

// The column name becomes part of the SQL text, so it must be a fixed name and not input; an id is
// bound as a parameter.
void id_filter_clause(const char* column, const std::optional<std::string>& value,
                      std::vector<std::string>& clauses, std::vector<SqlValue>& params) {
  if (!value || value->empty()) return;
  if (*value == "none") {
    clauses.push_back(fmt::format("{} IS NULL", column));
    return;
  }
  clauses.push_back(fmt::format("{} = ?", column));
  params.emplace_back(*value);
}

util::Result<activity::EntryFilterSql, std::string> time_entry_filter_clauses(
    const activity::EntryFilter& f) {
  // Tested before the casts below: a larger end would turn negative as a signed integer.
  if (f.end_ms > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
    return std::unexpected("range exceeds the supported timestamp");
  if (f.end_ms <= f.start_ms) return std::unexpected("the range must end after it starts");

  std::vector<std::string> clauses = {"te.deleted_at IS NULL", "te.started_at >= ?", "te.started_at < ?"};
  // end_ms fits (checked above) and start_ms is below it, so both fit a signed integer.
  std::vector<SqlValue> params = {static_cast<std::int64_t>(f.start_ms), static_cast<std::int64_t>(f.end_ms)};

  id_filter_clause("te.category_id", f.category_id, clauses, params);
  id_filter_clause("te.project_id", f.project_id, clauses, params);
  // The left join gives an entry without a project a NULL client, so "none" selects it as well.
  id_filter_clause("p.client_id", f.client_id, clauses, params);

  // EXISTS keeps an entry to one row however many of its segments match. An empty domain becomes
  // NULL and falls back to the application name; a segment with a domain answers to that domain
  // alone.
  if (f.app && !f.app->empty()) {
    clauses.emplace_back(
        "EXISTS (SELECT 1 FROM segments s WHERE s.entry_id = te.id AND s.kind != 'break' "
        "AND COALESCE(NULLIF(s.domain, ''), s.app) = ?)");
    params.emplace_back(*f.app);
  }

  if (f.status && !f.status->empty()) {
    const auto status = TRY(activity::parse_status_filter(*f.status));
    clauses.emplace_back(status == activity::StatusFilter::Approved ? "te.status = 'approved'"
                                                                    : "te.status != 'approved'");
  }

  if (f.billable) {
    clauses.emplace_back("te.billable = ?");
    params.emplace_back(std::int64_t{*f.billable ? 1 : 0});
  }

  if (f.search) {
    // Each word adds its own condition, so all of them must match, though one may be found in the
    // description and another in a title.
    for (const auto& word : activity::search_words(*f.search)) {
      // Titles are found through the trigram index, so substring search over
      // a year of segments stays an index lookup.
      clauses.emplace_back(
          "(te.description LIKE ? OR te.id IN ("
          "SELECT s.entry_id FROM segments s "
          "WHERE s.entry_id IS NOT NULL "
          "AND s.id IN (SELECT rowid FROM segments_fts WHERE title LIKE ?)))");
      std::string pattern = "%" + word + "%";
      params.emplace_back(pattern);
      params.emplace_back(std::move(pattern));
    }
  }

  activity::EntryFilterSql out;
  // Three conditions are present from the start, so the joined text is not empty even for a filter
  // with just a range.
  for (size_t i = 0; i < clauses.size(); ++i) {
    if (i > 0) out.where_clause += " AND ";
    out.where_clause += clauses[i];
  }
  out.params = std::move(params);
  return out;
}

}  // namespace rpc
