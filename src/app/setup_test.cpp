/*
 * Runs move_legacy_data on real folders in a temporary directory and compares whole folder trees
 * before and after. A fixture builds an earlier data folder and records its tree, and each case
 * then moves it or sets up a reason not to. The cases cover both ways of moving, a second call, a
 * held lock, and a new place that is filled or empty.
 */
#include "app/setup.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <fstream>
#include <map>

#include "testing/temp_dir.h"
#include "util/fd.h"
#include "util/files.h"

namespace lib {
namespace {

namespace fs = std::filesystem;

// Every file under `dir` with its bytes, and every link with its target.
std::map<std::string, std::string> tree(const fs::path& dir) {
  // Keys are paths relative to `dir`, so the trees of two different places compare equal when
  // their contents match.
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    const std::string name = e.path().lexically_relative(dir).string();
    // Links are tested first because is_regular_file follows them: current-model would otherwise
    // be recorded as the model's 100000 bytes, and a link replaced by a copy would go unnoticed.
    if (e.is_symlink())
      out[name] = "-> " + fs::read_symlink(e.path()).string();
    else if (e.is_regular_file())
      out[name] = *util::read_file(e.path());
    else
      out[name] = "/";
  }
  return out;
}

// An earlier data folder: a database with its journal, the models folder and
// a link, as an earlier version leaves them.
struct Homes {
  Homes() {
    fs::create_directories(legacy / "ml");
    std::ofstream(legacy / "activity.db") << "database pages";
    std::ofstream(legacy / "activity.db-wal") << "journal";
    std::ofstream(legacy / "ml" / "model.bin") << std::string(100000, 'm');
    // The target is relative to the link's own folder, so the link still resolves after the whole
    // folder has moved.
    fs::create_symlink("ml/model.bin", legacy / "current-model");
    // Taken before an app.lock exists, so a case that creates one has to drop it before comparing.
    before = tree(legacy);
  }
  // Declared first because the paths below are built from it, and members are initialized in
  // declaration order.
  testing_support::TempDir root;
  fs::path legacy = root.path() / "Library" / "Application Support" / "com.tamblewick.hourlark";
  fs::path data = root.path() / ".local" / "share" / "hourlark";
  std::map<std::string, std::string> before;
};

TEST(LegacyData, MovesOnceByRenameOrByCheckedCopy) {
  for (auto how : {LegacyMove::RenameFirst, LegacyMove::CopyOnly}) {
    SCOPED_TRACE(how == LegacyMove::CopyOnly ? "copy" : "rename");
    Homes h;
    auto moved = move_legacy_data(h.legacy, h.data, how);
    // Two layers are checked: the result holds no error, then the optional inside holds the line
    // for the user.
    ASSERT_TRUE(moved) << moved.error();
    ASSERT_TRUE(*moved);
    EXPECT_EQ(**moved, "hourlark: moved your data from " + h.legacy.string() + " to " + h.data.string());
    EXPECT_FALSE(fs::exists(h.legacy));
    auto after = tree(h.data);
    // The erase both proves that the lock file came along and takes it out of the comparison with
    // `before`.
    EXPECT_EQ(after.erase("app.lock"), 1u) << "the move holds the earlier folder's lock";
    EXPECT_EQ(after, h.before);
    // No staging folder is left beside the data.
    std::vector<std::string> beside;
    for (const auto& e : fs::directory_iterator(h.data.parent_path())) beside.push_back(e.path().filename());
    EXPECT_EQ(beside, std::vector<std::string>{"hourlark"});

    auto again = move_legacy_data(h.legacy, h.data, how);
    ASSERT_TRUE(again);
    EXPECT_FALSE(*again) << "a second start finds nothing to move";
  }
}

TEST(LegacyData, NothingMovesWhileInUseOrWhenTheNewPlaceHasData) {
  {
    SCOPED_TRACE("earlier program running");
    Homes h;
    // An flock belongs to the open file description, so this descriptor conflicts with another
    // open of the same file even within one process.
    util::Fd held(::open((h.legacy / "app.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    ASSERT_EQ(::flock(held.get(), LOCK_EX), 0);
    auto moved = move_legacy_data(h.legacy, h.data);
    ASSERT_FALSE(moved);
    EXPECT_EQ(moved.error(), "could not move the data folder " + h.legacy.string() +
                                 ": an earlier Hourlark or kelo is using it; quit it first");
    auto after = tree(h.legacy);
    after.erase("app.lock");
    EXPECT_EQ(after, h.before);
  }
  {
    SCOPED_TRACE("new place already has a database");
    Homes h;
    fs::create_directories(h.data);
    std::ofstream(h.data / "activity.db") << "newer";
    auto moved = move_legacy_data(h.legacy, h.data);
    ASSERT_TRUE(moved);
    EXPECT_FALSE(*moved);
    // Nothing is erased first here, so the earlier folder must not even have gained an app.lock.
    EXPECT_EQ(tree(h.legacy), h.before);
    EXPECT_EQ(*util::read_file(h.data / "activity.db"), "newer");
  }
  {
    SCOPED_TRACE("new place holds other files");
    Homes h;
    fs::create_directories(h.data);
    std::ofstream(h.data / "notes") << "mine";
    // An error is expected here, unlike the empty answer given when a database is already in
    // place.
    EXPECT_FALSE(move_legacy_data(h.legacy, h.data));
    EXPECT_EQ(tree(h.legacy), h.before);
  }
  {
    SCOPED_TRACE("an empty new folder is taken as absent");
    Homes h;
    fs::create_directories(h.data);
    auto moved = move_legacy_data(h.legacy, h.data);
    ASSERT_TRUE(moved);
    EXPECT_TRUE(*moved);
  }
}

}  // namespace
}  // namespace lib
