// The apps-and-websites commands' bodies: the App JSON that list_apps and
// update_app answer with, and update_app itself (per-application defaults and
// the excluded flag). Main thread; update_app holds the store lock for its
// statements, so it never interleaves with a capture tick's hand-over.
#pragma once

#include <expected>
#include <optional>
#include <string>

#include "activity/summaries.h"
#include "app/app.h"
#include "util/json_reader.h"
#include "util/result.h"

namespace commands {

// id, kind, identifier, displayName, defaultCategoryId, defaultProjectId,
// excluded, firstSeen, lastSeen, createdAt, updatedAt, deletedAt.
json::Value serialize_app(const activity::App& app);

struct UpdateApp {
  std::string id;
  std::optional<std::string> default_category_id;  // absent or null: unchanged
  std::optional<std::string> default_project_id;
  std::optional<bool> excluded;
};

// Excluding the application in front closes its open segment at once and
// drops a pending switch to it. An unknown id: "Query returned no rows".
util::Result<activity::App, std::string> update_app(lib::App& app, const UpdateApp& args);

}  // namespace commands
