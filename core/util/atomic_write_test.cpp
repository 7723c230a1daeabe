/*
 * Checks write_file_atomically against real files in a temporary directory and against two device
 * nodes. The helpers read and write files without the code under test, and entries_in counts
 * directory entries so that a leftover temporary shows up. ScopedFileSizeLimit makes a write fail
 * partway by lowering a process-wide limit for one scope.
 */
#include "util/atomic_write.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "testing/temp_dir.h"

namespace {

using testing_support::TempDir;

std::string read(const std::filesystem::path& p) {
  std::ifstream in(p);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write(const std::filesystem::path& p, const std::string& text) { std::ofstream(p) << text; }

std::size_t entries_in(const std::filesystem::path& dir) {
  return static_cast<std::size_t>(
      std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()));
}

// Files may grow to `bytes` at most while the object lives; a longer write
// fails with EFBIG instead of raising SIGXFSZ.
class ScopedFileSizeLimit {
 public:
  explicit ScopedFileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    old_handler_ = ::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit goes down; the hard limit stays, so the destructor may raise the soft
    // one again without privileges.
    rlimit lower = old_;
    lower.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &lower);
  }
  ~ScopedFileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    ::signal(SIGXFSZ, old_handler_);
  }

 private:
  rlimit old_{};
  sighandler_t old_handler_;
};

TEST(WriteFileAtomically, CreatesOrReplacesPrivately) {
  TempDir dir;
  const auto file = dir.path() / "export.csv";
  ASSERT_TRUE(util::write_file_atomically(file, "first\n"));
  EXPECT_EQ(read(file), "first\n");
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  ASSERT_TRUE(util::write_file_atomically(file, "second\n"));
  EXPECT_EQ(read(file), "second\n");

  // Through a link the named file is replaced and the link stays a link.
  const auto link = dir.path() / "latest.csv";
  std::filesystem::create_symlink(file, link);
  ASSERT_TRUE(util::write_file_atomically(link, "third\n"));
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(read(file), "third\n");
  // The export and the link; a temporary left by any of the three writes would make it more.
  EXPECT_EQ(entries_in(dir.path()), 2u);
}

TEST(WriteFileAtomically, AFailedWriteKeepsTheOldFile) {
  TempDir dir;
  const auto file = dir.path() / "export.csv";
  write(file, "old");
  {
    // The new text has 20 bytes. The first write stores 4 of them in the temporary, and the next,
    // with 16 left, fails with EFBIG, before the rename is reached.
    ScopedFileSizeLimit limit(4);
    auto r = util::write_file_atomically(file, "a longer new export\n");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "File too large (os error 27)");
  }
  EXPECT_EQ(read(file), "old");
  EXPECT_EQ(entries_in(dir.path()), 1u);  // no temporary file left

  // Here no temporary can be created at all, since the parent directory does not exist.
  auto missing = util::write_file_atomically(dir.path() / "no" / "such.csv", "x");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");
}

TEST(WriteFileAtomically, WritesDevicesInPlace) {
  ASSERT_TRUE(util::write_file_atomically("/dev/null", "gone"));
  // Writes to /dev/full fail with ENOSPC, which shows that errors of the in-place route reach the
  // caller too.
  auto full = util::write_file_atomically("/dev/full", "x");
  ASSERT_FALSE(full);
  EXPECT_EQ(full.error(), "No space left on device (os error 28)");
}

}  // namespace
