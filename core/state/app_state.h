// AppState: the desktop program's shared state for the database and the
// settings, built once at start-up by AppState::open on the main thread and
// kept for the life of the process. Each part sits behind its own lock: the
// reading connections (a small pool), the store (main connection and capture state), the
// stopwatch connection and the cached settings. Callers lock one part for the
// span of one operation and never hold two of these locks at once; a poisoned
// lock answers the text of that lock.
#pragma once

#include <atomic>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "activity/activity_store.h"
#include "activity/report_table.h"
#include "activity/timers.h"
#include "settings/settings.h"
#include "settings/settings_file.h"
#include "util/guarded_lock.h"
#include "util/guarded_pool.h"
#include "util/result.h"
#include "util/sqlite.h"

// What each lock site answers when a thread failed while holding the lock.
inline constexpr const char* kReaderLockPoisoned = "activity reader lock poisoned";
inline constexpr const char* kStoreLockPoisoned = "activity store lock poisoned";
inline constexpr const char* kLockPoisoned = "poisoned lock: another task failed inside";
inline constexpr const char* kStoreLocksPoisoned = "a store lock was poisoned";

class AppState {
 public:
  using Result = util::Result<std::unique_ptr<AppState>, std::string>;

  // Creates the data directory, opens activity.db three times (store,
  // stopwatches, reader), brings the schema up to date, adds the query
  // indexes and the roll-up change tracking (the program's own, outside the
  // versioned schema), closes segments a crash left open, refreshes the daily
  // roll-ups and loads settings.json.
  // The first failing step answers its text and closes what was opened.
  static Result open(const std::filesystem::path& data_dir);

  // Finishes the opening around a store built by the caller (kelo opens its
  // store connection its own way): the stopwatch connection, `readers`
  // reading connections and the settings, whose tracking hours replace the
  // store's.
  static Result with_store(const std::filesystem::path& data_dir, activity::ActivityStore store,
                           std::size_t readers = 1);

  // Reading connections of the desktop program: requests that only read run
  // side by side on them instead of queueing for one.
  static constexpr std::size_t kProgramReaders = 4;

  // Opens one reading connection the way the pool's are opened, for
  // measurements that must read as the program reads.
  static db::Result<db::Connection> open_reader(const std::string& path);

  // A copy of the current settings; the defaults when the settings lock is
  // poisoned. Locks only for the copy.
  settings::Settings settings();

  // Locks with their own poisoned texts.
  auto lock_reader() { return reader.lock(kReaderLockPoisoned); }
  auto lock_store() { return store.lock(kStoreLockPoisoned); }

  // Reading connections, each lent to one caller at a time.
  using ReaderPool = util::GuardedPool<db::Connection>;
  ReaderPool reader;
  util::Guarded<activity::ActivityStore> store;
  util::Guarded<activity::TimerStore> timers;
  util::Guarded<settings::SettingsFile> settings_file;
  // True while one of the program's windows has the focus; read and written
  // without a lock.
  std::atomic<bool> window_focused{true};
  // The report columns of the entries, kept between reports (the program
  // only); safe from any thread, with a reading connection.
  activity::ReportTables report_tables;

  AppState(std::vector<db::Connection> reader_connections, activity::ActivityStore activity_store,
           activity::TimerStore timer_store, settings::SettingsFile file)
      : reader(std::move(reader_connections)),
        store(std::move(activity_store)),
        timers(std::move(timer_store)),
        settings_file(std::move(file)) {}
  AppState(const AppState&) = delete;
  AppState& operator=(const AppState&) = delete;
};
