/*
 * Starts a program with pipes on its standard input and output, feeds it the input while
 * collecting its output, then reaps it and judges the result. run_child sets up the pipes and
 * closes the child's ends in this process; exchange then owns the remaining two ends and runs
 * until the child's output closes. Only after that does wait_for fetch the exit status, which
 * takes precedence over whatever text was collected.
 */
#include "child_process.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "util/fd.h"
#include "util/os_error.h"

extern char** environ;

namespace hourlark_ml {
namespace {

struct Pipe {
  util::Fd read;
  util::Fd write;
};

util::Result<Pipe, std::string> make_pipe() {
  int fds[2];
  // Without close-on-exec the child would also inherit the write end of its own input and never
  // see that input end. The copies made by dup2 in run_child do not carry the flag.
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(util::errno_description(errno));
  return Pipe{util::Fd(fds[0]), util::Fd(fds[1])};
}

// Writes the input and reads the output at the same time, so that a child
// that answers before it has read everything cannot block us both.
util::Result<std::string, std::string> exchange(util::Fd in, util::Fd out, std::string_view input) {
  std::string output;
  // With nothing to send, closing at once gives the child end of file instead of an endless wait.
  if (input.empty()) in.reset();
  while (out.valid()) {
    pollfd fds[2] = {{out.get(), POLLIN, 0}, {in.get(), POLLOUT, 0}};
    const int n = ::poll(fds, in.valid() ? 2 : 1, -1);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(util::errno_description(errno));
    }
    // Any event counts, not just POLLOUT: when the child has closed its input, poll reports an
    // error and the write below fails, which ends the sending.
    if (in.valid() && fds[1].revents != 0) {
      const ssize_t w = ::write(in.get(), input.data(), input.size());
      if (w < 0 && errno != EINTR && errno != EAGAIN) {
        in.reset();  // the child stopped reading; its status will say why
      } else if (w > 0) {
        input.remove_prefix(static_cast<std::size_t>(w));
        if (input.empty()) in.reset();
      }
    }
    if (fds[0].revents != 0) {
      char buffer[65536];
      const ssize_t r = ::read(out.get(), buffer, sizeof buffer);
      if (r < 0 && errno == EINTR) continue;
      // 0 is end of file: no process holds the write end any more. Closing out ends the loop, even
      // if input is left unsent.
      if (r <= 0) {
        out.reset();
      } else {
        output.append(buffer, static_cast<std::size_t>(r));
      }
    }
  }
  return output;
}

int wait_for(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

}  // namespace

util::Result<std::string, std::string> run_child(const std::vector<std::string>& argv,
                                                 std::string_view input) {
  if (argv.empty()) return std::unexpected(std::string("no program to start"));
  auto to_child = make_pipe();
  if (!to_child) return std::unexpected(to_child.error());
  auto from_child = make_pipe();
  if (!from_child) return std::unexpected(from_child.error());

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, to_child->read.get(), STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, from_child->write.get(), STDOUT_FILENO);
  std::vector<char*> args;
  // posix_spawn takes pointers to mutable characters, so args points into these copies, which must
  // stay unchanged until the call returns.
  std::vector<std::string> copies = argv;
  for (auto& a : copies) args.push_back(a.data());
  args.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, copies[0].c_str(), &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns the error number itself rather than setting errno.
  if (spawned != 0) return std::unexpected(fmt::format("{}: {}", argv[0], util::errno_description(spawned)));
  // If this process kept the write end of from_child, the read in exchange would never reach end
  // of file.
  to_child->read.reset();
  from_child->write.reset();
  // A blocking write of more than a pipe holds would wait for the child
  // while the child waits for us to read its answer.
  ::fcntl(to_child->write.get(), F_SETFL, ::fcntl(to_child->write.get(), F_GETFL) | O_NONBLOCK);

  auto output = exchange(std::move(to_child->write), std::move(from_child->read), input);
  // Runs even when exchange failed, so that the child is reaped on that path too.
  const int status = wait_for(pid);
  if (!output) return std::unexpected(std::move(output).error());
  if (WIFSIGNALED(status))
    return std::unexpected(fmt::format("the child process was ended by signal {}", WTERMSIG(status)));
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return std::unexpected(fmt::format("the child process ended with status {}", WEXITSTATUS(status)));
  // Only one line feed is dropped, so "a\nb\n" becomes "a\nb" and is refused below for the one
  // that remains, while a lone "\n" becomes empty and is refused as well.
  if (!output->empty() && output->back() == '\n') output->pop_back();
  if (output->empty() || output->find('\n') != std::string::npos)
    return std::unexpected(std::string("the child process gave no answer"));
  return std::move(*output);
}

}  // namespace hourlark_ml
