// hourlark's entry: answer --help and --version (or refuse an unknown option)
// before anything is touched, make the process safe to run, then hand over to
// lib::run.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/command_line.h"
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
  const std::vector<std::string> args(argv, argv + argc);
  const lib::CommandLine line = lib::read_command_line(args);
  switch (line.action) {
    case lib::CommandLine::Action::help:
      return std::fputs(lib::usage_text().c_str(), stdout) < 0 || std::fflush(stdout) != 0 ? 1 : 0;
    case lib::CommandLine::Action::version:
      return std::fputs(lib::version_text().c_str(), stdout) < 0 || std::fflush(stdout) != 0 ? 1 : 0;
    case lib::CommandLine::Action::usage_error:
      std::fputs(lib::usage_error_text(line.unknown).c_str(), stderr);
      return lib::kUsageErrorExit;
    case lib::CommandLine::Action::start:
      break;
  }
  ignore_broken_pipes();
  ensure_standard_descriptors();
  raise_descriptor_limit();
  return shell::run(args);
}
