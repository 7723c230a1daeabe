/*
 * Replaces a file's contents through a temporary sibling, or writes straight into a target that is
 * not a regular file. write_file_atomically first asks stat what the path names, then picks one of
 * the two routes. Both use the same write loop and OwnedFd, and keep the first error number for
 * failure to turn into text. On the temporary route the order is write, flush, close, rename, so
 * the target's name changes hands only after the bytes are complete.
 */
#include "util/atomic_write.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "util/os_error.h"

namespace util {
namespace {

// Owns one descriptor for the span of a call.
class OwnedFd {
 public:
  explicit OwnedFd(int fd) : fd_(fd) {}
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;
  ~OwnedFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now, answering the error of the close (0 when it went well).
  int close() {
    const int fd = fd_;
    // Given up before the close, so the destructor cannot close the same number again.
    fd_ = -1;
    return ::close(fd) == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

// Writes every byte, repeating after a signal; 0 or the errno.
int write_every_byte(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

std::unexpected<std::string> failure(int err) { return std::unexpected(os_error_text(err)); }

}  // namespace

std::expected<void, std::string> write_file_atomically(const std::filesystem::path& path,
                                                       std::string_view bytes) {
  std::filesystem::path target = path;
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) {
      OwnedFd fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
      if (fd.get() < 0) return failure(errno);
      int err = write_every_byte(fd.get(), bytes);
      if (const int close_err = fd.close(); err == 0) err = close_err;
      if (err != 0) return failure(err);
      return {};
    }
    std::error_code ec;
    // The rename needs the real file's path; renaming over a link would replace the link itself.
    if (auto resolved = std::filesystem::canonical(path, ec); !ec) target = resolved;
  }

  // A bare file name has an empty parent, hence ".". The temporary sits beside the target because
  // rename cannot cross file systems.
  const std::filesystem::path dir = target.parent_path().empty() ? "." : target.parent_path();
  std::string pattern = (dir / ("." + target.filename().string() + ".XXXXXX")).string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  OwnedFd fd(::mkostemp(name.data(), O_CLOEXEC));  // created 0600, exclusively
  if (fd.get() < 0) return failure(errno);
  const char* temp = name.data();

  int err = write_every_byte(fd.get(), bytes);
  if (err == 0 && ::fsync(fd.get()) != 0) err = errno;
  // The close runs even after an earlier error, but its own error counts only if nothing failed
  // before.
  if (const int close_err = fd.close(); err == 0) err = close_err;
  if (err == 0 && ::rename(temp, target.c_str()) != 0) err = errno;
  if (err != 0) {
    ::unlink(temp);
    return failure(err);
  }
  return {};
}

}  // namespace util
