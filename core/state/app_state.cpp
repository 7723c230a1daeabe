#include "state/app_state.h"

#include <fmt/format.h>

#include <algorithm>

#include "activity/migrations.h"
#include "activity/report_table.h"
#include "activity/rollups.h"
#include "activity/schema.h"
#include "settings/data_dir.h"
#include "settings/paths.h"
#include "util/try.h"

namespace {

std::string database_path(const std::filesystem::path& data_dir) {
  return (data_dir / "activity.db").string();
}

}  // namespace

AppState::Result AppState::open(const std::filesystem::path& data_dir) {
  TRY(settings::prepare_data_dir(data_dir));
  TRY(settings::secure_database_files(data_dir));
  auto connection = TRY(db::Connection::open(database_path(data_dir)));
  // What the versioned schema lacks is added by the program alone, before
  // the store's roll-up so that it finds the change tracking in place.
  TRY(activity::migrate(connection));
  TRY(activity::ensure_query_indexes(connection));
  TRY(activity::ensure_rollup_tracking(connection));
  TRY(activity::ensure_report_tracking(connection));
  auto store = TRY(activity::ActivityStore::from_connection(std::move(connection)));
  auto state = TRY(with_store(data_dir, std::move(store), kProgramReaders));
  state->report_tables.enable();
  return state;
}

db::Result<db::Connection> AppState::open_reader(const std::string& path) {
  // WAL is a property of the file. The reading connections map the file into
  // memory instead: a year's report or export then reads the pages the
  // system already caches, not copies of them through a small page cache.
  auto conn = TRY(db::Connection::open(path));
  TRY(conn.exec("PRAGMA mmap_size = 1073741824;"));
  return conn;
}

AppState::Result AppState::with_store(const std::filesystem::path& data_dir, activity::ActivityStore store,
                                      std::size_t readers) {
  TRY(settings::prepare_data_dir(data_dir));
  auto timer_connection = TRY(db::Connection::open(database_path(data_dir)));
  TRY(timer_connection.exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"));
  TRY(activity::create_stopwatch_tables(timer_connection));
  auto timers = activity::TimerStore::with_connection(std::move(timer_connection));

  std::vector<db::Connection> reader;
  for (std::size_t i = 0; i < std::max<std::size_t>(readers, 1); ++i)
    reader.push_back(TRY(open_reader(database_path(data_dir))));

  auto file = TRY(settings::SettingsFile::load(settings::config_dir()));
  store.set_tracking_hours(file.current().trackingHours);
  return std::make_unique<AppState>(std::move(reader), std::move(store), std::move(timers), std::move(file));
}

settings::Settings AppState::settings() {
  auto file = settings_file.lock(kLockPoisoned);
  if (!file) return settings::Settings{};
  return (*file)->current();
}
