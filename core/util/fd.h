// util::Fd: the one owner of a file descriptor; `close` happens only here.
// Move-only; closes on destruction. Not shared between threads: the thread
// that holds it uses it.
#pragma once

#include <expected>
#include <utility>

#include "util/result.h"

namespace util {

class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
  Fd& operator=(Fd&& o) noexcept {
    if (this != &o) reset(std::exchange(o.fd_, -1));
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }

  [[nodiscard]] int get() const { return fd_; }
  [[nodiscard]] bool valid() const { return fd_ >= 0; }
  explicit operator bool() const { return valid(); }
  // Gives the descriptor up without closing it.
  [[nodiscard]] int release() { return std::exchange(fd_, -1); }
  // Closes the held descriptor (a close failure has no one to tell: the
  // descriptor is gone either way) and holds `fd` instead.
  void reset(int fd = -1);
  // Closes now and answers the errno of close itself, where a file system may
  // report a failed write. The descriptor is gone either way.
  [[nodiscard]] util::Result<void, int> close();

 private:
  int fd_ = -1;
};

}  // namespace util
