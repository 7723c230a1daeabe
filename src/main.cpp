// hourlark's entry: make the process safe to run, then hand over to lib::run.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "shell/desktop_main.h"
#include "util/fd.h"

namespace {

// Writing to a peer or pipe that has gone away must fail with an error, not
// end the program.
void ignore_broken_pipes() { signal(SIGPIPE, SIG_IGN); }

// Descriptors 0, 1 and 2 must be open, so that no file or socket the program
// opens later takes one of their numbers.
void ensure_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1) continue;
    util::Fd null_fd(open("/dev/null", O_RDWR));
    // The lowest free number is this one: it stays open as it is.
    if (null_fd.get() == fd) {
      (void)null_fd.release();
    } else if (null_fd) {
      dup2(null_fd.get(), fd);
    }
  }
}

// The socket holds one descriptor per waiting peer: allow as many as the
// system lets this user have (the soft limit is often 1024 of a far higher
// hard limit). Nothing here uses select(), which could not take them.
void raise_descriptor_limit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
  limit.rlim_cur = limit.rlim_max;
  (void)setrlimit(RLIMIT_NOFILE, &limit);
}

}  // namespace

int main(int argc, char** argv) {
  ignore_broken_pipes();
  ensure_standard_descriptors();
  raise_descriptor_limit();
  return shell::run(std::vector<std::string>(argv, argv + argc));
}
