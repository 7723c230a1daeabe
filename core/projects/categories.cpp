/*
 * Stores categories through SQL on the connection it is given. Both reads select the same column
 * list and share one row reader, and an update loads the record, changes it in memory and writes
 * its editable columns back. Create and update return that in-memory record rather than reading
 * the row again, so what they set on it must match what their SQL stores. Times come from the
 * caller.
 */
#include "projects/categories.h"

#include "activity/column_read.h"
#include "util/try.h"
#include "util/uuid.h"

namespace projects {
namespace {

namespace col = activity::column;

// Reads by position, so these indexes must match the SELECT lists in list_categories and
// get_category; a column added in the middle shifts each later index. A column that can't be read
// fails the whole row.
db::Result<Category> read_category_row(const db::Statement& st) {
  Category c;
  c.id = TRY(col::text(st, 0));
  c.name = TRY(col::text(st, 1));
  c.color = TRY(col::text(st, 2));
  c.description = TRY(col::optional_text(st, 3));
  c.ai_prompt = TRY(col::optional_text(st, 4));
  c.billable_default = TRY(col::flag(st, 5));
  c.counts_as_work = TRY(col::flag(st, 6));
  c.archived = TRY(col::flag(st, 7));
  c.sort = TRY(col::integer(st, 8));
  c.created_at = TRY(col::integer(st, 9));
  c.updated_at = TRY(col::integer(st, 10));
  c.deleted_at = TRY(col::optional_integer(st, 11));
  return c;
}

}  // namespace

db::Result<std::vector<Category>> list_categories(db::Connection& conn) {
  auto st = TRY(conn.query(R"sql(
    SELECT id, name, color, description, ai_prompt, billable_default, counts_as_work, archived, sort,
           created_at, updated_at, deleted_at
    FROM categories WHERE deleted_at IS NULL ORDER BY sort ASC, name ASC, id ASC
  )sql"));
  // One unreadable row fails the entire list instead of being skipped, so a caller never gets a
  // silently shortened result.
  std::vector<Category> out;
  while (TRY(st.step())) out.push_back(TRY(read_category_row(st)));
  return out;
}

db::Result<Category> get_category(db::Connection& conn, std::string_view id) {
  auto st = TRY(conn.query(R"sql(
    SELECT id, name, color, description, ai_prompt, billable_default, counts_as_work, archived, sort,
           created_at, updated_at, deleted_at
    FROM categories WHERE id = ?1
  )sql",
                           id));
  if (!TRY(st.step())) return std::unexpected(db::Error::no_rows());
  return read_category_row(st);
}

db::Result<Category> create_category(db::Connection& conn, const NewCategory& category, std::int64_t now) {
  Category c;
  c.id = util::uuid_v7();
  c.name = category.name;
  c.color = category.color;
  c.description = category.description;
  c.ai_prompt = category.ai_prompt;
  // value_or applies only when the key was not given: an absent counts_as_work becomes true, while
  // an explicit false stays false.
  c.billable_default = category.billable_default.value_or(false);
  c.counts_as_work = category.counts_as_work.value_or(true);
  c.archived = false;
  c.sort = category.sort.value_or(0);
  c.created_at = now;
  c.updated_at = now;
  // Archived is a literal 0 and deleted_at is left out, matching the values in c. ?9 serves both
  // time columns, so a new row has equal created and updated times.
  TRY(conn.execute(R"sql(
    INSERT INTO categories (id, name, color, description, ai_prompt, billable_default, counts_as_work,
                            archived, sort, created_at, updated_at)
    VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, 0, ?8, ?9, ?9)
  )sql",
                   c.id, c.name, c.color, c.description, c.ai_prompt, c.billable_default, c.counts_as_work,
                   c.sort, now));
  return c;
}

db::Result<Category> update_category(db::Connection& conn, std::string_view id, const UpdateCategory& patch,
                                     std::int64_t now) {
  // The whole record is read first and later written back, so a change made by another writer in
  // between would be overwritten; the caller's store lock prevents that. An unknown id stops here
  // with the no-rows error.
  Category c = TRY(get_category(conn, id));
  replace_if(c.name, patch.name);
  replace_if(c.color, patch.color);
  // These fields are optional in the record too, so assigning without the test would wipe the
  // stored text whenever the patch leaves it out.
  if (patch.description) c.description = patch.description;
  if (patch.ai_prompt) c.ai_prompt = patch.ai_prompt;
  replace_if(c.billable_default, patch.billable_default);
  replace_if(c.counts_as_work, patch.counts_as_work);
  replace_if(c.archived, patch.archived);
  replace_if(c.sort, patch.sort);
  // Moves forward even when the patch is empty.
  c.updated_at = now;
  TRY(conn.execute(R"sql(
    UPDATE categories SET name = ?2, color = ?3, description = ?4, ai_prompt = ?5, billable_default = ?6,
                          counts_as_work = ?7, archived = ?8, sort = ?9, updated_at = ?10
    WHERE id = ?1
  )sql",
                   c.id, c.name, c.color, c.description, c.ai_prompt, c.billable_default, c.counts_as_work,
                   c.archived, c.sort, now));
  return c;
}

}  // namespace projects
