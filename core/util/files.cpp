/*
 * Reads, creates and replaces whole files, and makes or tidies the directories around them.
 * write_new_file and replace_atomically both hand their open descriptor to fill_and_close, which
 * writes through write_all, flushes if asked and closes. Whichever step fails, they unlink the
 * file they created. remove_stale_temporaries recognises the names that replace_atomically gives
 * its temporaries, so the two patterns must change together.
 */
#include "util/files.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <vector>

#include "util/fd.h"

namespace util {

util::Result<void, int> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(errno);
    // Without this a write that takes no bytes would repeat forever.
    if (n == 0) return std::unexpected(EIO);
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

util::Result<std::string, int> read_file(const std::filesystem::path& path) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return std::unexpected(errno);
  std::string out;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(errno);
    if (n == 0) return out;
    out.append(buf, static_cast<std::size_t>(n));
  }
}

namespace {

// Writes, optionally flushes, and closes; answers the first failure.
util::Result<void, int> fill_and_close(Fd fd, std::string_view bytes, bool sync) {
  if (auto written = write_all(fd.get(), bytes); !written) return written;
  if (sync && ::fsync(fd.get()) != 0) return std::unexpected(errno);
  // Closing is where some file systems report a failed write.
  return fd.close();
}

}  // namespace

util::Result<void, int> write_new_file(const std::filesystem::path& path, std::string_view bytes, mode_t mode,
                                       bool sync) {
  // O_EXCL fails with EEXIST if the name is taken, even by a link. That return comes before the
  // unlink below, so a file that was already there is never deleted.
  Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
  if (!fd) return std::unexpected(errno);
  auto done = fill_and_close(std::move(fd), bytes, sync);
  if (!done) ::unlink(path.c_str());
  return done;
}

util::Result<void, ReplaceError> replace_atomically(const std::filesystem::path& path, std::string_view bytes,
                                                    mode_t mode) {
  const std::string suffix = ".tmp";
  const std::string pattern =
      (path.parent_path() / ("." + path.filename().string() + ".XXXXXX" + suffix)).string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  // The suffix length, 4, tells mkostemps that the XXXXXX ends just before ".tmp".
  Fd fd(::mkostemps(name.data(), static_cast<int>(suffix.size()), O_CLOEXEC));
  if (!fd) return std::unexpected(ReplaceError{ReplaceError::Step::Write, errno});
  const char* temporary = name.data();
  // mkostemps creates the file as 0600; fchmod sets exactly `mode`, which the umask does not
  // reduce.
  if (::fchmod(fd.get(), mode) != 0) {
    // Saved first, as unlink may overwrite errno.
    const int err = errno;
    ::unlink(temporary);
    return std::unexpected(ReplaceError{ReplaceError::Step::Write, err});
  }
  if (auto done = fill_and_close(std::move(fd), bytes, true); !done) {
    ::unlink(temporary);
    return std::unexpected(ReplaceError{ReplaceError::Step::Write, done.error()});
  }
  if (::rename(temporary, path.c_str()) != 0) {
    const int err = errno;
    ::unlink(temporary);
    return std::unexpected(ReplaceError{ReplaceError::Step::Rename, err});
  }
  // Flushes the directory entry, so that the rename itself survives a power loss. The new file is
  // already in place, so a failure here is not reported.
  sync_dir(path.parent_path().empty() ? "." : path.parent_path());
  return {};
}

void sync_dir(const std::filesystem::path& dir) {
  Fd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd) (void)::fsync(fd.get());
}

util::Result<void, MakeDirsError> make_private_dirs(const std::filesystem::path& dir) {
  const std::string& text = dir.native();
  // Makes each prefix that ends before a slash or at the end of the text: "/a/b" gives "/a" at i =
  // 2 and "/a/b" at i = 4. Starting at 1 skips the empty prefix before a leading slash.
  // Directories that exist keep their mode, and an empty path succeeds without making anything.
  for (std::size_t i = 1; i <= text.size(); ++i) {
    if (i != text.size() && text[i] != '/') continue;
    const std::string prefix = text.substr(0, i);
    if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) {
      const int err = errno;
      return std::unexpected(MakeDirsError{prefix, err});
    }
  }
  return {};
}

// Must not overlap with a replacement of the same path, whose live temporary matches as well. An
// error while listing ends the loop, and the count so far is returned.
std::size_t remove_stale_temporaries(const std::filesystem::path& path) {
  const std::string prefix = "." + path.filename().string() + ".";
  const std::string suffix = ".tmp";
  constexpr std::size_t kUniquePart = 6;  // the XXXXXX of mkostemps
  const std::filesystem::path dir = path.parent_path().empty() ? "." : path.parent_path();
  std::size_t removed = 0;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // For "state.json" the prefix ".state.json." has 12 characters, so only names of 12 + 6 + 4 =
    // 22 pass.
    if (name.size() != prefix.size() + kUniquePart + suffix.size() || !name.starts_with(prefix) ||
        !name.ends_with(suffix))
      continue;
    const std::string_view unique = std::string_view(name).substr(prefix.size(), kUniquePart);
    if (!std::ranges::all_of(unique, [](unsigned char c) { return std::isalnum(c) != 0; })) continue;
    struct stat st {};
    // lstat looks at the entry itself, so a link with a matching name is left alone, as are other
    // users' files.
    if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
    if (::unlink(it->path().c_str()) == 0) ++removed;
  }
  return removed;
}

}  // namespace util
