/*
 * Checks the data directory rules against real folders, links and files, each test in a temporary
 * directory of its own. The first two tests plant something at the data path and compare the
 * verdict of check_data_dir, down to the full error text for unfit places. The last two go through
 * prepare_data_dir, AppState::open and secure_database_files, then read the permission bits back
 * from disk.
 */
#include "settings/data_dir.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "state/app_state.h"
#include "testing/temp_dir.h"

namespace settings {
namespace {

namespace fs = std::filesystem;

// The mask drops the file type bits and keeps the setuid, setgid and sticky bits beside the
// permissions, so an unexpected special bit also fails a comparison with 0700 or 0600.
mode_t mode_of(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}

// mkdir filters its mode through the process umask and chmod does not. With a umask of 022, mkdir
// alone would turn 0777 into 0755 and the "writable by all" case would plant an acceptable folder.
void make_dir(const fs::path& p, mode_t mode) {
  ASSERT_EQ(::mkdir(p.c_str(), 0700), 0) << p;
  ASSERT_EQ(::chmod(p.c_str(), mode), 0) << p;
}

TEST(DataDir, OnlyTheUsersOwnUnsharedFolderIsUsed) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& dir, const fs::path& other)> plant;
    std::string fault;  // empty: accepted
  } cases[] = {
      {"private folder", [](auto& d, auto&) { make_dir(d, 0700); }, ""},
      {"readable by others", [](auto& d, auto&) { make_dir(d, 0755); }, ""},
      {"writable by all", [](auto& d, auto&) { make_dir(d, 0777); }, "others can write to it (mode 0777)"},
      {"writable by the group", [](auto& d, auto&) { make_dir(d, 0770); },
       "others can write to it (mode 0770)"},
      {"a file", [](auto& d, auto&) { std::ofstream(d) << "x"; }, "it is not a folder"},
      {"link to a private folder of ours",
       [](auto& d, auto& o) {
         make_dir(o, 0700);
         fs::create_directory_symlink(o, d);
       },
       ""},
      {"link to a shared folder",
       [](auto& d, auto& o) {
         // The sticky bit limits who may delete entries, not who may create them, so 01777 still
         // counts as writable by others and shows up in the expected text as mode 1777.
         make_dir(o, 01777);
         fs::create_directory_symlink(o, d);
       },
       "it is a link to {other}, and others can write to it (mode 1777)"},
      {"link that leads nowhere", [](auto& d, auto& o) { fs::create_directory_symlink(o, d); },
       "it is a link that leads nowhere"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::TempDir root;
    const fs::path dir = root.path() / "hourlark";
    // The expected message holds the link's target with its links resolved, so the root is made
    // canonical first. "elsewhere" is appended afterwards because fs::canonical fails on a path
    // that does not exist yet.
    const fs::path other = fs::canonical(root.path()) / "elsewhere";
    c.plant(dir, other);
    auto checked = check_data_dir(dir);
    if (c.fault.empty()) {
      EXPECT_TRUE(checked) << checked.error();
      continue;
    }
    // Stops the test here when the folder was accepted, since error() may not be read from a
    // result that holds a value.
    ASSERT_FALSE(checked);
    std::string fault = c.fault;
    if (auto at = fault.find("{other}"); at != std::string::npos) fault.replace(at, 7, other.string());
    EXPECT_EQ(checked.error(), "The data folder " + dir.string() + " is not safe to use: " + fault +
                                   ". It must be a folder of your own that no one else can write to.");
  }
}

TEST(DataDir, AFolderOfAnotherUserIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a folder away needs root";
  testing_support::TempDir root;
  const fs::path dir = root.path() / "hourlark";
  make_dir(dir, 0700);
  ASSERT_EQ(::chown(dir.c_str(), 65534, 65534), 0);
  auto checked = check_data_dir(dir);
  ASSERT_FALSE(checked);
  EXPECT_NE(checked.error().find("it belongs to another user (uid 65534)"), std::string::npos);
  // A link to it is refused for the same reason.
  fs::create_directory_symlink(dir, root.path() / "link");
  EXPECT_FALSE(check_data_dir(root.path() / "link"));
}

TEST(DataDir, PrepareCreatesMissingFoldersPrivate) {
  testing_support::TempDir root;
  const fs::path dir = root.path() / "share" / "hourlark";
  ASSERT_TRUE(prepare_data_dir(dir));
  EXPECT_EQ(mode_of(dir), 0700u);
  EXPECT_EQ(mode_of(dir.parent_path()), 0700u);
  // The folder now exists with the wrong mode, so the second prepare_data_dir call has to fail on
  // the check instead of on creation.
  ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);
  EXPECT_FALSE(prepare_data_dir(dir)) << "a shared folder is refused, never repaired";
}

TEST(DataDir, DatabaseFilesArePrivateNewOrOld) {
  testing_support::TempDir root;
  setenv("XDG_CONFIG_HOME", root.file("config").c_str(), 1);
  const fs::path dir = root.path() / "data";
  {
    // The state stays open while the modes are read, because SQLite normally removes the -wal and
    // -shm files when the last connection closes.
    auto state = AppState::open(dir);
    ASSERT_TRUE(state) << state.error();
    for (const char* name : {"activity.db", "activity.db-wal", "activity.db-shm"})
      EXPECT_EQ(mode_of(dir / name), 0600u) << name;
  }
  // Files an earlier version left readable by others are tightened.
  for (const char* name : {"activity.db", "activity.db-wal", "activity.db-shm"}) {
    // Append mode creates a file that is gone after the close and keeps the content of one that is
    // still there.
    std::ofstream(dir / name, std::ios::app).flush();
    ASSERT_EQ(::chmod((dir / name).c_str(), 0664), 0);
  }
  ASSERT_TRUE(secure_database_files(dir));
  for (const char* name : {"activity.db", "activity.db-wal", "activity.db-shm"})
    EXPECT_EQ(mode_of(dir / name), 0600u) << name;
}

}  // namespace
}  // namespace settings
