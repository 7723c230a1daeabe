#include "state/app_state.h"

#include <errno.h>
#include <string.h>
#include <sys/stat.h>

#include <fmt/format.h>

#include <algorithm>

#include "activity/migrations.h"
#include "activity/report_table.h"
#include "activity/rollups.h"
#include "activity/schema.h"
#include "settings/paths.h"
#include "util/os_error.h"
#include "util/try.h"

namespace {

using util::os_error_text;

// The data directory itself is private to the user; missing parents are
// created with the usual permissions.
std::expected<void, std::string> create_data_dir(const std::filesystem::path& data_dir) {
  std::error_code ec;
  if (data_dir.has_parent_path() && !std::filesystem::create_directories(data_dir.parent_path(), ec) && ec) {
    return std::unexpected(fmt::format("could not create data dir: {}", os_error_text(ec.value())));
  }
  if (::mkdir(data_dir.c_str(), 0700) != 0) {
    const int err = errno;
    struct stat st {};
    if (err != EEXIST || ::stat(data_dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      return std::unexpected(fmt::format("could not create data dir: {}", os_error_text(err)));
    }
  }
  return {};
}

std::string database_path(const std::filesystem::path& data_dir) {
  return (data_dir / "activity.db").string();
}

}  // namespace

AppState::Result AppState::open(const std::filesystem::path& data_dir) {
  TRY(create_data_dir(data_dir));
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
  TRY(create_data_dir(data_dir));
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
