/*
 * Keeps rows of `projects` and derives time figures from `time_entries`. Creating and updating
 * both assemble a complete Project in memory, write it, pass the hint text to replace_hint_rules
 * and return the in-memory copy without reading it back. Updating starts from get_project, so a
 * patch is merged over the stored row. The statistics are independent of this: they read only time
 * entries and do not check that the project still exists.
 */
#include "projects/project_store.h"

#include "activity/column_read.h"
#include "projects/project_tools.h"
#include "projects/rules.h"
#include "util/try.h"
#include "util/uuid.h"

namespace projects {
namespace {

namespace col = activity::column;

// Creating and updating can share the name: SQLite's RELEASE and ROLLBACK TO act on the most
// recent savepoint that matches.
constexpr const char* kSavepoint = "project";

// Columns are read by position, so the SELECT lists in list_projects and get_project must both
// keep exactly this order, 0 to 15. A new column has to be added in all three places.
db::Result<Project> read_project_row(const db::Statement& st) {
  Project p;
  p.id = TRY(col::text(st, 0));
  p.client_id = TRY(col::optional_text(st, 1));
  p.name = TRY(col::text(st, 2));
  p.color = TRY(col::text(st, 3));
  p.description = TRY(col::optional_text(st, 4));
  p.ai_hints = TRY(col::optional_text(st, 5));
  p.status = TRY(col::text(st, 6));
  p.due_date = TRY(col::optional_integer(st, 7));
  p.budget_kind = TRY(col::text(st, 8));
  p.budget_value = TRY(col::optional_real(st, 9));
  p.budget_period = TRY(col::text(st, 10));
  p.billable_default = TRY(col::flag(st, 11));
  p.hourly_rate = TRY(col::optional_real(st, 12));
  p.created_at = TRY(col::integer(st, 13));
  p.updated_at = TRY(col::integer(st, 14));
  p.deleted_at = TRY(col::optional_integer(st, 15));
  return p;
}

// A sum the database answers negative (reversed times) counts as nothing.
std::uint64_t non_negative(std::int64_t v) { return v < 0 ? 0 : static_cast<std::uint64_t>(v); }

// Existence is all that matters, so the query stops at the first hit. Any invoice id counts, a
// draft's included, while deleted entries do not.
db::Result<bool> has_invoiced_entries(db::Connection& conn, std::string_view project_id) {
  auto found = TRY(conn.query_optional<std::int64_t>(R"sql(
    SELECT 1 FROM time_entries
    WHERE project_id = ?1 AND deleted_at IS NULL AND invoice_id IS NOT NULL LIMIT 1
  )sql",
                                                     project_id));
  return found.has_value();
}

}  // namespace

db::Result<std::vector<Project>> list_projects(db::Connection& conn) {
  // The id as second sort key gives projects of the same name a fixed order.
  auto st = TRY(conn.query(R"sql(
    SELECT id, client_id, name, color, description, ai_hints, status, due_date, budget_kind, budget_value,
           budget_period, billable_default, hourly_rate, created_at, updated_at, deleted_at
    FROM projects WHERE deleted_at IS NULL ORDER BY name ASC, id ASC
  )sql"));
  std::vector<Project> out;
  while (TRY(st.step())) out.push_back(TRY(read_project_row(st)));
  return out;
}

db::Result<Project> get_project(db::Connection& conn, std::string_view id) {
  auto st = TRY(conn.query(R"sql(
    SELECT id, client_id, name, color, description, ai_hints, status, due_date, budget_kind, budget_value,
           budget_period, billable_default, hourly_rate, created_at, updated_at, deleted_at
    FROM projects WHERE id = ?1
  )sql",
                           id));
  // An unknown id is an error rather than an empty result, so update_project stops here before it
  // writes anything.
  if (!TRY(st.step())) return std::unexpected(db::Error::no_rows());
  return read_project_row(st);
}

db::Result<Project> create_project(db::Connection& conn, const NewProject& project, std::int64_t now) {
  Project p;
  p.id = util::uuid_v7();
  p.client_id = project.client_id;
  p.name = project.name;
  p.color = project.color;
  p.description = project.description;
  p.ai_hints = project.ai_hints;
  // Only an absent field gets its default. A word that is given is stored unchecked, even one this
  // code does not know.
  p.status = project.status.value_or("active");
  if (project.due_date) p.due_date = instant_from_unsigned(*project.due_date);
  p.budget_kind = project.budget_kind.value_or("none");
  p.budget_value = project.budget_value;
  p.budget_period = project.budget_period.value_or("total");
  p.billable_default = project.billable_default.value_or(false);
  p.hourly_rate = project.hourly_rate;
  p.created_at = now;
  p.updated_at = now;

  // Each early return through TRY below leaves `sp` unreleased, which takes the project row back
  // along with the rules.
  auto sp = TRY(db::Savepoint::begin(conn, kSavepoint));
  // The creation and update times are the same instant, so ?14 fills the last two of the fifteen
  // columns.
  TRY(conn.execute(R"sql(
    INSERT INTO projects (id, client_id, name, color, description, ai_hints, status, due_date, budget_kind,
                          budget_value, budget_period, billable_default, hourly_rate, created_at, updated_at)
    VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?14)
  )sql",
                   p.id, p.client_id, p.name, p.color, p.description, p.ai_hints, p.status, p.due_date,
                   p.budget_kind, p.budget_value, p.budget_period, p.billable_default, p.hourly_rate, now));
  TRY(replace_hint_rules(conn, p.id, p.ai_hints, now));
  TRY(sp.release());
  return p;
}

db::Result<Project> update_project(db::Connection& conn, std::string_view id, const UpdateProject& patch,
                                   std::int64_t now) {
  Project p = TRY(get_project(conn, id));
  // The outer optional says whether the patch mentions the client, the inner one what it should
  // be: absent keeps the client, null clears it. An empty string is turned into null first, so
  // both ways of clearing compare alike.
  if (patch.client_id) {
    std::optional<std::string> client = *patch.client_id;
    if (client && client->empty()) client.reset();
    // The invoice check runs only for a real change. A form that sends the current client id back
    // can therefore still rename a project with invoiced time.
    if (client != p.client_id) {
      if (TRY(has_invoiced_entries(conn, p.id))) {
        return std::unexpected(std::string(kProjectInvoicedClientChange));
      }
      p.client_id = std::move(client);
    }
  }
  // Fields that always have a value use replace_if. Optional ones go through apply_patch, which
  // can also clear them.
  replace_if(p.name, patch.name);
  replace_if(p.color, patch.color);
  replace_if(p.status, patch.status);
  replace_if(p.budget_kind, patch.budget_kind);
  replace_if(p.budget_period, patch.budget_period);
  replace_if(p.billable_default, patch.billable_default);
  apply_patch(p.description, patch.description);
  // Must be worked out before the next line overwrites p.ai_hints; afterwards both sides would be
  // equal and the rules would never be rebuilt.
  const bool hints_changed = patch.ai_hints && *patch.ai_hints != p.ai_hints;
  apply_patch(p.ai_hints, patch.ai_hints);
  if (patch.due_date) {
    // Resetting first makes a present but null date clear the field, while an absent one leaves it
    // alone.
    p.due_date.reset();
    if (*patch.due_date) p.due_date = instant_from_unsigned(**patch.due_date);
  }
  apply_patch(p.budget_value, patch.budget_value);
  apply_patch(p.hourly_rate, patch.hourly_rate);
  p.updated_at = now;

  auto sp = TRY(db::Savepoint::begin(conn, kSavepoint));
  // Writes every editable column from the merged copy, patched or not. The creation and deletion
  // times are not touched.
  TRY(conn.execute(R"sql(
    UPDATE projects SET client_id = ?2, name = ?3, color = ?4, description = ?5, ai_hints = ?6, status = ?7,
                        due_date = ?8, budget_kind = ?9, budget_value = ?10, budget_period = ?11,
                        billable_default = ?12, hourly_rate = ?13, updated_at = ?14
    WHERE id = ?1
  )sql",
                   p.id, p.client_id, p.name, p.color, p.description, p.ai_hints, p.status, p.due_date,
                   p.budget_kind, p.budget_value, p.budget_period, p.billable_default, p.hourly_rate, now));
  // Rebuilding retires the old rules and gives new ids, so rules stay as they are when the text is
  // the same.
  if (hints_changed) TRY(replace_hint_rules(conn, p.id, p.ai_hints, now));
  TRY(sp.release());
  return p;
}

db::Result<std::vector<ProjectStats>> collect_project_stats(db::Connection& conn, std::int64_t range_start,
                                                            std::int64_t range_end,
                                                            std::int64_t month_start) {
  // One pass over the entries feeds every figure. An entry belongs to a window by its start alone
  // and counts with its full length, so one that starts just before range_end is not cut there.
  // The month has no upper bound. Unbilled means approved, billable and on no invoice. COALESCE
  // covers SUM's null, given when every term is null; the last SUM needs none because its CASE
  // yields only 1 or 0.
  auto st = TRY(conn.query(R"sql(
    SELECT project_id,
           COUNT(*),
           COALESCE(SUM(ended_at - started_at), 0),
           COALESCE(SUM(CASE WHEN started_at >= ?1 AND started_at < ?2 THEN ended_at - started_at ELSE 0 END), 0),
           COALESCE(SUM(CASE WHEN started_at >= ?3 THEN ended_at - started_at ELSE 0 END), 0),
           COALESCE(SUM(CASE WHEN billable = 1 THEN ended_at - started_at ELSE 0 END), 0),
           COALESCE(SUM(CASE WHEN billable = 1 AND started_at >= ?3 THEN ended_at - started_at ELSE 0 END), 0),
           MAX(ended_at),
           COALESCE(SUM(CASE WHEN status = 'approved' AND billable = 1 AND invoice_id IS NULL
                             THEN ended_at - started_at ELSE 0 END), 0),
           SUM(CASE WHEN status = 'approved' AND billable = 1 AND invoice_id IS NULL THEN 1 ELSE 0 END)
    FROM time_entries
    WHERE deleted_at IS NULL AND project_id IS NOT NULL
    GROUP BY project_id
    ORDER BY project_id
  )sql",
                           range_start, range_end, month_start));
  std::vector<ProjectStats> out;
  // A project without entries forms no group and gets no row, so callers must treat a missing id
  // as zero.
  while (TRY(st.step())) {
    ProjectStats s;
    s.project_id = TRY(col::text(st, 0));
    s.entries = static_cast<std::uint32_t>(TRY(col::integer(st, 1)));
    // The clamp applies to the finished sum, not to each entry: 60'000 and a reversed -5'000 give
    // 55'000, while -5'000 alone gives 0. Without it the cast would turn a negative into a huge
    // number.
    s.total_ms = non_negative(TRY(col::integer(st, 2)));
    s.range_ms = non_negative(TRY(col::integer(st, 3)));
    s.month_ms = non_negative(TRY(col::integer(st, 4)));
    s.billable_ms = non_negative(TRY(col::integer(st, 5)));
    s.billable_month_ms = non_negative(TRY(col::integer(st, 6)));
    s.last_activity = TRY(col::optional_integer(st, 7));
    s.unbilled_ms = non_negative(TRY(col::integer(st, 8)));
    s.unbilled_entries = static_cast<std::uint32_t>(TRY(col::integer(st, 9)));
    out.push_back(std::move(s));
  }
  return out;
}

}  // namespace projects
