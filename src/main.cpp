// hourlark's entry: make the process safe to run, then hand over to lib::run.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include "app/run.h"

namespace {

// Writing to a peer or pipe that has gone away must fail with an error, not
// end the program.
void ignore_broken_pipes() { signal(SIGPIPE, SIG_IGN); }

// Descriptors 0, 1 and 2 must be open, so that no file or socket the program
// opens later takes one of their numbers.
void ensure_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1) continue;
    const int null_fd = open("/dev/null", O_RDWR);
    if (null_fd >= 0 && null_fd != fd) {
      dup2(null_fd, fd);
      close(null_fd);
    }
  }
}

}  // namespace

int main() {
  ignore_broken_pipes();
  ensure_standard_descriptors();
  return lib::run();
}
