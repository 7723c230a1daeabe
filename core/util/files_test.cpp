/*
 * Exercises the file helpers against real files in a fresh temporary folder per test, plus
 * util::Fd on a pipe. Tests check the returned errno and then look at the disk: contents, mode
 * bits and the folder's full listing, so a leftover temporary shows up as an extra name. One test
 * forks a child that dies in the middle of a save, to get a real stale temporary for the clean-up
 * to find.
 */
#include "util/files.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testing/temp_dir.h"
#include "util/fd.h"

namespace {

namespace fs = std::filesystem;

// A failed read becomes a marker text, so the comparison fails and prints it instead of an
// exception ending the test.
std::string contents(const fs::path& path) { return util::read_file(path).value_or("<unreadable>"); }

// Uses lstat, so a link would report its own mode and not its target's. Answers 0 on failure,
// which matches no mode expected here.
unsigned mode_of(const fs::path& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 0777;
}

TEST(Files, WriteNewFileNeverReplacesOrFollows) {
  testing_support::TempDir dir;
  const fs::path fresh = dir.path() / "fresh.csv";
  ASSERT_TRUE(util::write_new_file(fresh, "a,b\n"));
  EXPECT_EQ(contents(fresh), "a,b\n");
  EXPECT_EQ(mode_of(fresh), 0600u);

  const fs::path victim = dir.path() / "victim";
  std::ofstream(victim) << "keep";
  const fs::path link = dir.path() / "link.csv";
  fs::create_symlink(victim, link);
  struct Case {
    const char* name;
    fs::path path;
  };
  // Both names are taken, one by a file and one by a link to an existing file. The checks after
  // the loop show that neither the file nor the link's target was written.
  for (const Case& c : {Case{"a file", fresh}, Case{"a link", link}}) {
    SCOPED_TRACE(c.name);
    auto r = util::write_new_file(c.path, "new", 0600, true);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), EEXIST);
  }
  EXPECT_EQ(contents(fresh), "a,b\n");
  EXPECT_EQ(contents(victim), "keep");
  // A missing parent folder is an error; write_new_file does not create it.
  EXPECT_EQ(util::write_new_file(dir.path() / "missing" / "x", "x").error(), ENOENT);
}

TEST(Files, ReplaceAtomicallyLeavesTheOldFileOrTheNewOne) {
  testing_support::TempDir dir;
  const fs::path target = dir.path() / "settings.json";
  std::ofstream(target) << "old";
  ASSERT_TRUE(util::replace_atomically(target, "new"));
  EXPECT_EQ(contents(target), "new");
  EXPECT_EQ(mode_of(target), 0600u);

  // A directory in the target's place: the rename fails, nothing is left.
  const fs::path taken = dir.path() / "taken";
  // Renaming a file over a directory fails, but only after the temporary has been written, so the
  // reported step is Rename.
  fs::create_directory(taken);
  std::ofstream(taken / "inside") << "x";
  auto r = util::replace_atomically(taken, "new");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().step, util::ReplaceError::Step::Rename);
  // The temporary goes beside the target, so a missing parent already fails the Write step.
  auto missing = util::replace_atomically(dir.path() / "nowhere" / "file", "new");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().step, util::ReplaceError::Step::Write);
  EXPECT_EQ(missing.error().err, ENOENT);

  // Directory iteration has no fixed order, hence the sort before comparing.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"settings.json", "taken"}));
}

// The save is killed in the middle of writing its temporary (the file size
// limit's signal ends the child there), as a kill -9 during a save would.
TEST(Files, TemporaryOfAKilledSaveIsRemovedAndNothingElse) {
  testing_support::TempDir dir;
  const fs::path target = dir.path() / "settings.json";
  std::ofstream(target) << "old";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_DFL);
    // The limit is set in the child alone, so the test process can still write large files. The
    // text is 1,048,576 bytes, far past 4,096, so the signal arrives while the temporary is
    // incomplete and before any rename.
    const rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    (void)util::replace_atomically(target, std::string(1 << 20, 'x'));
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the save ran to its end";

  // Near misses of the temporary's name: another target's file, no middle part, a hyphen among the
  // six characters, and no leading dot.
  const std::vector<std::string> kept = {".other.json.ABC123.tmp", ".settings.json.tmp",
                                         ".settings.json.ab-c12.tmp", "settings.json.AB12CD.tmp"};
  for (const auto& name : kept) std::ofstream(dir.path() / name) << "x";
  // These two names do fit the pattern, but a directory and a link are not regular files, so both
  // must stay.
  fs::create_directory(dir.path() / ".settings.json.Dir123.tmp");
  fs::create_symlink(target, dir.path() / ".settings.json.Lnk123.tmp");

  // Exactly one: the temporary the killed child left behind.
  EXPECT_EQ(util::remove_stale_temporaries(target), 1u);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  std::vector<std::string> expected = kept;
  expected.insert(expected.end(),
                  {".settings.json.Dir123.tmp", ".settings.json.Lnk123.tmp", "settings.json"});
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names, expected);
  EXPECT_EQ(contents(target), "old");
}

TEST(Files, MakePrivateDirsCreatesWhatIsMissingAndNamesWhereItStopped) {
  testing_support::TempDir dir;
  const fs::path kept = dir.path() / "kept";
  fs::create_directory(kept);
  // Set explicitly so the starting mode does not depend on the umask and differs from the 0700
  // given to new folders.
  ASSERT_EQ(chmod(kept.c_str(), 0755), 0);
  const fs::path deep = kept / "a" / "b";
  ASSERT_TRUE(util::make_private_dirs(deep));
  EXPECT_EQ(mode_of(kept / "a"), 0700u);
  EXPECT_EQ(mode_of(deep), 0700u);
  EXPECT_EQ(mode_of(kept), 0755u) << "a folder that was there is left as it was";
  EXPECT_TRUE(util::make_private_dirs(deep)) << "all there already";

  std::ofstream(dir.path() / "file") << "x";
  // A regular file stands where a folder is needed, so the first mkdir below it fails. The error
  // names that folder, "sub", and not the deeper one asked for.
  auto blocked = util::make_private_dirs(dir.path() / "file" / "sub" / "deeper");
  ASSERT_FALSE(blocked);
  EXPECT_EQ(blocked.error().dir, dir.path() / "file" / "sub");
  EXPECT_EQ(blocked.error().err, ENOTDIR);
}

TEST(Files, WriteAllReportsTheFailingCall) {
  // Every write to this Linux device fails with ENOSPC, which gives a full disk without filling
  // one.
  util::Fd full(open("/dev/full", O_WRONLY | O_CLOEXEC));
  ASSERT_TRUE(full);
  EXPECT_EQ(util::write_all(full.get(), "x").error(), ENOSPC);
  EXPECT_EQ(util::read_file("/nonexistent/file").error(), ENOENT);
}

TEST(Fd, OwnsOneDescriptor) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  util::Fd read_end(fds[0]);
  util::Fd moved;
  {
    util::Fd write_end(fds[1]);
    moved = std::move(write_end);
    EXPECT_FALSE(write_end);
  }
  // Still open after the moved-from owner went away.
  ASSERT_TRUE(util::write_all(moved.get(), "x"));
  EXPECT_TRUE(moved.close());
  EXPECT_FALSE(moved);
  char byte;
  EXPECT_EQ(read(read_end.get(), &byte, 1), 1);
  // A pipe reports end of file only once no write end is open, so the 0 proves that close() really
  // closed the descriptor.
  EXPECT_EQ(read(read_end.get(), &byte, 1), 0);  // every writer closed
}

}  // namespace
