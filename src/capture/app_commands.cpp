#include "capture/app_commands.h"

#include "activity/clock.h"
#include "util/try.h"

// Records are built with designated initializers naming only what is set.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace commands {

json::Value serialize_app(const activity::App& a) {
  const auto text_or_null = [](const std::optional<std::string>& v) {
    return v ? json::Value(*v) : json::Value(nullptr);
  };
  json::Value o = json::Value::object();
  o["id"] = a.id;
  o["kind"] = a.kind;
  o["identifier"] = a.identifier;
  o["displayName"] = a.display_name;
  o["defaultCategoryId"] = text_or_null(a.default_category_id);
  o["defaultProjectId"] = text_or_null(a.default_project_id);
  o["excluded"] = a.excluded;
  o["firstSeen"] = a.first_seen;
  o["lastSeen"] = a.last_seen;
  o["createdAt"] = a.created_at;
  o["updatedAt"] = a.updated_at;
  o["deletedAt"] = a.deleted_at ? json::Value(*a.deleted_at) : json::Value(nullptr);
  return o;
}

util::Result<activity::App, std::string> update_app(lib::App& app, const UpdateApp& args) {
  const std::int64_t now = activity::now_ms();
  auto store = app.state().store.lock(kLockPoisoned);
  if (!store) return std::unexpected(store.error());
  activity::ActivityStore& s = **store;
  db::Connection& c = s.connection;
  if (args.default_category_id) {
    TRY(c.execute(R"sql(UPDATE apps SET default_category_id = ?1, updated_at = ?2 WHERE id = ?3;)sql",
                  *args.default_category_id, now, args.id));
  }
  if (args.default_project_id) {
    TRY(c.execute(R"sql(UPDATE apps SET default_project_id = ?1, updated_at = ?2 WHERE id = ?3;)sql",
                  *args.default_project_id, now, args.id));
  }
  if (args.excluded) {
    TRY(c.execute(R"sql(UPDATE apps SET excluded = ?1, updated_at = ?2 WHERE id = ?3;)sql", *args.excluded,
                  now, args.id));
  }
  // Stop tracking what is now excluded at once, not at the next switch.
  if (args.excluded == true) (void)s.stop_excluded(now);
  constexpr auto select = R"sql(
    SELECT id, kind, identifier, display_name, default_category_id, default_project_id, excluded,
           first_seen, last_seen, created_at, updated_at, deleted_at
    FROM apps WHERE id = ?1
  )sql";
  auto st = TRY(c.query(select, args.id));
  if (!TRY(st.step())) return std::unexpected(db::Error::no_rows());
  return activity::App{.id = st.get<std::string>(0),
                       .kind = st.get<std::string>(1),
                       .identifier = st.get<std::string>(2),
                       .display_name = st.get<std::string>(3),
                       .default_category_id = st.get<std::optional<std::string>>(4),
                       .default_project_id = st.get<std::optional<std::string>>(5),
                       .excluded = st.get<bool>(6),
                       .first_seen = st.get<std::int64_t>(7),
                       .last_seen = st.get<std::int64_t>(8),
                       .created_at = st.get<std::int64_t>(9),
                       .updated_at = st.get<std::int64_t>(10),
                       .deleted_at = st.get<std::optional<std::int64_t>>(11)};
}

}  // namespace commands
