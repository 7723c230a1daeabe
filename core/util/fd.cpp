/*
 * Closes descriptors for Fd: reset drops a close error, while close returns it.
 */
#include "util/fd.h"

#include <errno.h>
#include <unistd.h>

namespace util {

void Fd::reset(int fd) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

util::Result<void, int> Fd::close() {
  if (::close(std::exchange(fd_, -1)) != 0) return std::unexpected(errno);
  return {};
}

}  // namespace util
