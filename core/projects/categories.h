// The categories store: lists, creates and changes categories in
// `categories`. Deleting one is the undoable history operation. Callers hold
// the store lock and pass the store's main connection; no state of its own.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "projects/catalog.h"
#include "util/sqlite.h"

namespace projects {

// Categories not deleted, archived ones included, by sort, then name in byte
// order, then id.
db::Result<std::vector<Category>> list_categories(db::Connection& conn);
// By id, deleted or not.
db::Result<Category> get_category(db::Connection& conn, std::string_view id);
// Name and colour are stored as they come; a new category is never archived.
db::Result<Category> create_category(db::Connection& conn, const NewCategory& category, std::int64_t now);
db::Result<Category> update_category(db::Connection& conn, std::string_view id, const UpdateCategory& patch,
                                     std::int64_t now);

}  // namespace projects
