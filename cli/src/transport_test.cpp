/*
 * Exercises call and hello with no desktop program present, so requests are either refused or run
 * in-process on a database in a temporary directory. The fixture's socket path is never created,
 * which sends each call past the socket to the checks for data and lock. The tests follow those
 * checks in turn: no database, operations that need the running program, a schema that does not
 * fit, a successful run, and a lock held by someone else. HelloReply tests the decoding of a reply
 * by itself.
 */
#include "transport.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "kelo_test_support.h"
#include "offline_store.h"
#include "state/app_state.h"
#include "testing/entry_rows.h"
#include "testing/temp_dir.h"

namespace {

using kelo_testing::ScopedEnv;
using testing_support::TempDir;

// Gives each test its own data directory and points XDG_CONFIG_HOME at another temporary one, so
// the settings of the user running the tests stay out of it.
class Offline : public ::testing::Test {
 protected:
  Offline() : config_("XDG_CONFIG_HOME", home_.path().string()) {}

  client::ClientPaths paths() const {
    return {data_.path().string(), data_.path().string(), data_.file("no.sock")};
  }
  std::string db_path() const { return data_.file("activity.db"); }

  // A database as the desktop program leaves it.
  void make_database() { ASSERT_TRUE(AppState::open(data_.path())); }

  bool lock_file_exists() const { return std::filesystem::exists(data_.file("app.lock")); }

  // home_ has to be declared before config_, which is built from its path; members are constructed
  // in this order and destroyed in reverse.
  TempDir home_;
  TempDir data_;
  ScopedEnv config_;
};

TEST_F(Offline, WithoutADatabaseAnswersNoDataAndCreatesNothing) {
  for (const auto& op : std::initializer_list<rpc::Operation>{rpc::op::Status{.day_start = 0},
                                                              rpc::op::Hello{}, rpc::op::TimersList{}}) {
    const auto reply = client::call(paths(), op);
    ASSERT_TRUE(reply.error);
    EXPECT_EQ(reply.error->code, "NO_DATA");
    EXPECT_EQ(reply.error->message,
              "This laptop doesn't have any kelo data. Are you sure you've installed the app before?");
  }
  // A directory under the database's name is not taken for a database.
  std::filesystem::create_directory(db_path());
  EXPECT_EQ(client::call(paths(), rpc::op::Status{.day_start = 0}).error->code, "NO_DATA");
  // Holds because call looks for the database before it tries app.lock, and trying the lock
  // creates the file.
  EXPECT_FALSE(lock_file_exists());
}

TEST_F(Offline, OperationsOfTheRunningProgramAreRefusedWithoutAnyData) {
  // None of these paths exist, so an answer other than NO_DATA shows that the need for a running
  // program is decided first.
  client::ClientPaths nowhere{"/nonexistent/data", "/nonexistent", "/nonexistent/x.sock"};
  for (const auto& op :
       std::initializer_list<rpc::Operation>{rpc::op::AppOpen{.review = false}, rpc::op::AppQuit{},
                                             rpc::op::FocusStart{.label = "x"}, rpc::op::FocusStop{}}) {
    const auto reply = client::call(nowhere, op);
    ASSERT_TRUE(reply.error);
    EXPECT_EQ(reply.error->code, "APP_NOT_RUNNING");
    EXPECT_EQ(reply.error->message, "Hourlark is not running. Start it with `kelo app start`.");
  }
}

TEST_F(Offline, RefusesForeignSchemaVersionsAndLeavesTheFileAlone) {
  { std::ofstream touch(db_path()); }
  // SQLite treats an empty file as a database with user_version 0, which counts as older. The size
  // of 0 checked below shows that no schema was created on the way.
  auto empty = client::call(paths(), rpc::op::Status{.day_start = 0});
  EXPECT_EQ(empty.error->code, "INCOMPATIBLE");
  EXPECT_EQ(
      empty.error->message,
      "Your Hourlark data is from an older version of the app. Update Hourlark and open it once, then try "
      "again.");
  EXPECT_EQ(std::filesystem::file_size(db_path()), 0u);

  {
    auto conn = db::Connection::open(db_path());
    ASSERT_TRUE(conn);
    // A user_version of 11 is above the one this kelo accepts, so the same code comes with the
    // text that asks for an update of kelo instead.
    ASSERT_TRUE(conn->exec("CREATE TABLE t(x); PRAGMA user_version = 11;"));
  }
  // Taken after the block has closed the connection, so the later comparison measures what call
  // did.
  const auto size = std::filesystem::file_size(db_path());
  auto newer = client::call(paths(), rpc::op::Status{.day_start = 0});
  EXPECT_EQ(newer.error->code, "INCOMPATIBLE");
  EXPECT_EQ(
      newer.error->message,
      "Your Hourlark data is from a newer version of the app than this kelo. Update kelo to match the app.");
  EXPECT_EQ(std::filesystem::file_size(db_path()), size);
}

TEST_F(Offline, RunsTheDispatcherInProcessAndTidiesLikeAStart) {
  make_database();
  {
    auto conn = db::Connection::open(db_path());
    ASSERT_TRUE(conn);
    testing_support::SegmentRow open_segment;
    // The segment gets a start and no end here. After the hello, ended_at reads 1'000'000, equal
    // to the start: running offline closes the leftover segment with zero length, even for a
    // request that only reads.
    open_segment.started_at = 1'000'000;
    testing_support::add_segment(*conn, open_segment);
  }
  auto hello = client::hello(paths());
  ASSERT_TRUE(hello.has_value()) << hello.error();
  // False is what tells an offline answer from one given by the desktop program.
  EXPECT_FALSE(hello->running);
  EXPECT_EQ(hello->data_dir, data_.path().string());

  // Opened after hello has returned, so the query sees what the offline run left in the file.
  auto conn = db::Connection::open(db_path());
  EXPECT_EQ(conn->query_value<std::int64_t>("SELECT ended_at FROM segments").value(), 1'000'000);

  const auto created = client::call(paths(), rpc::op::TimerCreate{.label = "Deep work"});
  ASSERT_TRUE(created.ok) << created.error->message;
  EXPECT_EQ(created.data->at(0).at("label"), "Deep work");
  // Numbers read as they would from the socket: unsigned where not negative.
  EXPECT_TRUE(created.data->at(0).at("accumulatedMs").is_number_unsigned());

  // A symbolic link to the database counts as the database.
  TempDir elsewhere;
  // The directory holds just the link, so has_database must follow it to the file.
  std::filesystem::create_symlink(db_path(), elsewhere.file("activity.db"));
  EXPECT_TRUE(client::has_database(elsewhere.path().string()));
}

// A second offline kelo waits while the first holds app.lock, then runs
// offline itself once the lock is free instead of waiting for a socket.
TEST_F(Offline, WaitsForTheLockAndThenRunsOffline) {
  make_database();
  // flock belongs to the open file description, not to the process, so this descriptor blocks the
  // one call opens even though both are in the same process.
  const int fd = ::open(data_.file("app.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  std::thread release([fd] {
    // Closing the descriptor frees the lock after 400 ms; call polls every 100 ms and should get
    // it within a step or so.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    ::close(fd);
  });
  const auto started = std::chrono::steady_clock::now();
  const auto reply = client::call(paths(), rpc::op::TimersList{});
  const auto waited = std::chrono::steady_clock::now() - started;
  // Joined before the checks, so the thread has ended whatever they find.
  release.join();
  EXPECT_TRUE(reply.ok) << (reply.error ? reply.error->message : "");
  // 350 rather than 400 ms, because the thread may begin its sleep before started is read. The
  // upper bound of 10 s lies far below the 60 s that call would spend waiting for a socket.
  EXPECT_GE(waited, std::chrono::milliseconds(350));
  EXPECT_LT(waited, std::chrono::seconds(10));

  // Succeeds only if call let go of the lock when its offline run ended.
  auto lock = client::try_lock_app(data_.path().string());
  ASSERT_TRUE(lock.has_value());
  EXPECT_TRUE(std::holds_alternative<client::AppLock>(*lock)) << "kelo released the lock";
}

TEST(HelloReply, ReadsTheFourMembersOrTheFailure) {
  kelo::Response empty = kelo::Response::success(nullptr);
  EXPECT_EQ(client::hello_from(empty).error(), "empty answer");
  EXPECT_EQ(client::hello_from(kelo::Response::failed("boom")).error(), "boom");
  // An empty object lacks all four members; the error names appVersion because it is the first one
  // the record asks for.
  auto bad = client::hello_from(kelo::Response::success(json::Value::object()));
  EXPECT_EQ(bad.error(), "missing field `appVersion`");
  // The members come in another order than the one they are read in, which makes no difference.
  auto data =
      json::parse(R"({"dataDir":"/d","running":true,"protocolVersion":2,"appVersion":"0.9.12"})").value();
  auto ok = client::hello_from(kelo::Response::success(data));
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->app_version, "0.9.12");
  EXPECT_TRUE(ok->running);
}

}  // namespace
