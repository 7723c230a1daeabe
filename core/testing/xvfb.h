// A private X server for tests: Xvfb picks a free display number itself
// (-displayfd), so tests running at the same time never collide with each
// other or with xvfb-run. Killed when the object goes away. Header-only, for
// tests; one thread.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <utility>

extern char** environ;

namespace testing_support {

class PrivateDisplay {
 public:
  // ":N" once the server is ready to take clients; none when Xvfb cannot start.
  static std::optional<PrivateDisplay> start() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    char* argv[] = {
        const_cast<char*>("Xvfb"),      const_cast<char*>("-displayfd"), const_cast<char*>("3"),
        const_cast<char*>("-screen"),   const_cast<char*>("0"),          const_cast<char*>("1024x768x24"),
        const_cast<char*>("-nolisten"), const_cast<char*>("tcp"),        nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, "Xvfb", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string number;
    char c = 0;
    // Xvfb writes the number and a line break when it accepts connections.
    while (spawned == 0 && read(fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
    close(fds[0]);
    if (spawned != 0) return std::nullopt;
    PrivateDisplay d;
    d.pid_ = pid;
    if (number.empty()) return std::nullopt;  // d kills the server
    d.name_ = ":" + number;
    return d;
  }

  PrivateDisplay(PrivateDisplay&& o) noexcept : pid_(o.pid_), name_(std::move(o.name_)) { o.pid_ = -1; }
  PrivateDisplay& operator=(PrivateDisplay&& o) noexcept {
    std::swap(pid_, o.pid_);
    std::swap(name_, o.name_);
    return *this;
  }
  ~PrivateDisplay() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }

  const std::string& name() const { return name_; }

  // Ends the server now, as a crash or a closed session would.
  void stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  PrivateDisplay() = default;
  pid_t pid_ = -1;
  std::string name_;
};

}  // namespace testing_support
