/*
 * Runs client::locate_app against temporary home and data directories and compares its exact error
 * texts. The fixture points HOME at a fresh directory and passes a socket path that nothing
 * serves, so no call can succeed by finding a program that already answers. Each test sets or
 * unsets KELO_APP itself, and that decides which executables are tried.
 */
#include "locate_app.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "kelo_test_support.h"
#include "testing/temp_dir.h"

namespace {

using kelo_testing::ScopedEnv;
using testing_support::TempDir;

// The members are declared in the order they need each other: home_ must exist before home_env_
// takes its path, and on destruction the environment objects go before the directories.
class LocateApp : public ::testing::Test {
 protected:
  // With XDG_DATA_HOME unset the data directory follows HOME. It starts without an activity.db,
  // which the missing-data test relies on.
  LocateApp() : home_env_("HOME", home_.path().string()), data_home_env_("XDG_DATA_HOME", std::nullopt) {
    std::filesystem::create_directories(own_data_dir());
  }
  // The program's own data directory under HOME, the one it can be started for.
  std::string own_data_dir() const { return home_.path().string() + "/.local/share/hourlark"; }
  // no.sock is never created in the fresh directory, so nothing can answer there.
  client::ClientPaths paths() const { return {own_data_dir(), data_.path().string(), data_.file("no.sock")}; }
  TempDir home_;
  TempDir data_;
  ScopedEnv home_env_;
  ScopedEnv data_home_env_;
};

TEST_F(LocateApp, KeloAppIsUsedAsGivenAndAFailedStartEndsTheWaitAtOnce) {
  {
    ScopedEnv app("KELO_APP", "/bin/false");
    EXPECT_EQ(client::app_candidates(), std::vector<std::string>{"/bin/false"});
    // /bin/false exits at once with status 1, the number in the expected text; the time limit
    // shows that the exit itself ends the wait for the socket.
    const auto started = std::chrono::steady_clock::now();
    auto r = client::locate_app(paths(), false);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), "Hourlark ended at start (exit status 1)");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  }
  {
    // A directory exists but cannot be executed, so here the start itself fails with error 13,
    // instead of a started program ending early.
    ScopedEnv app("KELO_APP", data_.path().string());
    EXPECT_EQ(client::locate_app(paths(), true).error(),
              "could not start " + data_.path().string() + ": Permission denied (os error 13)");
  }
  {
    ScopedEnv app("KELO_APP", "");
    EXPECT_EQ(client::locate_app(paths(), true).error(),
              "could not start : No such file or directory (os error 2)");
  }
}

TEST_F(LocateApp, WithoutAProgramTellsMissingDataFromAMissingApp) {
  ScopedEnv app("KELO_APP", std::nullopt);
  const auto candidates = client::app_candidates();
  ASSERT_GE(candidates.size(), 3u);
  EXPECT_EQ(candidates.back(), home_.path().string() + "/.local/bin/hourlark");
  // An installed program would be found and started by the calls below, so the test stops before
  // them.
  for (const auto& c : candidates)
    if (std::filesystem::exists(c)) GTEST_SKIP() << "a hourlark is installed at " << c;

  EXPECT_EQ(client::locate_app(paths(), false).error(),
            "This laptop doesn't have any kelo data. Are you sure you've installed the app before?");
  // Data left at the earlier versions' place is named; kelo moves nothing.
  const std::string legacy = home_.path().string() + "/Library/Application Support/com.tamblewick.hourlark";
  // An empty activity.db is enough to change the message, as the next call shows.
  std::filesystem::create_directories(legacy);
  { std::ofstream touch(legacy + "/activity.db"); }
  EXPECT_EQ(
      client::locate_app(paths(), false).error(),
      "This laptop doesn't have any kelo data. Are you sure you've installed the app before? Data of an "
      "earlier version is in " +
          legacy + ": open Hourlark once to move it to " + own_data_dir() + ".");
  EXPECT_TRUE(std::filesystem::exists(legacy + "/activity.db"));
  { std::ofstream touch(own_data_dir() + "/activity.db"); }
  // The program's own directory now has a database too, so the answer turns from missing data to
  // the missing program.
  EXPECT_EQ(client::locate_app(paths(), false).error(),
            "Could not find the Hourlark app. Install it, or set KELO_APP to its executable.");
}

TEST_F(LocateApp, StartsNothingForAnotherDataDirectory) {
  ScopedEnv app("KELO_APP", "/bin/false");  // would end at start if it ran
  client::ClientPaths other = paths();
  other.data_dir = data_.path().string();
  // Had /bin/false run, the error would tell of exit status 1; this text shows that the refusal
  // comes before any start.
  EXPECT_EQ(client::locate_app(other, false).error(),
            "Hourlark keeps its data in " + own_data_dir() + ", so kelo cannot start it for --data-dir " +
                data_.path().string() + ". Nothing was started; run the command without --data-dir.");
  // The same directory by another spelling is the program's own.
  EXPECT_EQ(client::refuse_other_data_dir(home_.path().string() + "/./.local//share/hourlark/"),
            std::nullopt);
}

}  // namespace
