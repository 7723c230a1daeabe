// Test support for desktop sessions: child processes with an environment of
// their own (compositors, test windows), a private session bus, and waiting
// for a state. Children are ended when their object goes away. Header-only,
// for tests; one thread.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace testing_support {

// Polls `done` until it holds; the limit only keeps a broken test from
// hanging, it never decides a result on a machine that is merely slow.
template <class F>
bool wait_until(F&& done, std::chrono::milliseconds limit = std::chrono::seconds(60)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// Whether `name` is installed where the distribution puts programs.
inline bool has_program(const char* name) {
  for (const char* dir : {"/usr/bin", "/bin", "/usr/local/bin"}) {
    if (std::filesystem::exists(std::filesystem::path(dir) / name)) return true;
  }
  return false;
}

// The environment of this process with `extra` ("NAME=value") taking the
// place of variables of the same name.
inline std::vector<std::string> environment_with(const std::vector<std::string>& extra) {
  std::vector<std::string> all = extra;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view var(*e);
    const auto name = var.substr(0, var.find('=') + 1);
    if (std::none_of(extra.begin(), extra.end(),
                     [&](const std::string& mine) { return mine.starts_with(name); })) {
      all.emplace_back(var);
    }
  }
  return all;
}

class Child {
 public:
  // Starts `argv` (searched in PATH) with `extra` environment variables, its
  // output appended to `log`; pid() is -1 when it could not start.
  Child(std::vector<std::string> argv, const std::vector<std::string>& extra = {},
        const std::string& log = "/dev/null", int stdout_pipe = -1) {
    auto env = environment_with(extra);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdout_pipe >= 0) {
      posix_spawn_file_actions_adddup2(&actions, stdout_pipe, 1);
    } else {
      posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    }
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    // A group of its own, so that ending it also ends what it started.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    if (posix_spawnp(&pid_, args[0], &actions, &attr, args.data(), envp.data()) != 0) pid_ = -1;
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
  }
  Child(Child&& o) noexcept : pid_(std::exchange(o.pid_, -1)) {}
  Child& operator=(Child&&) = delete;
  ~Child() {
    if (pid_ <= 0) return;
    kill(-pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }

  pid_t pid() const { return pid_; }
  void signal(int sig) const { kill(pid_, sig); }
  bool running() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }
  // The exit code once it ended (128 + the signal when killed).
  std::optional<int> wait() {
    int status = 0;
    if (waitpid(pid_, &status, 0) != pid_) return std::nullopt;
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

 private:
  pid_t pid_ = -1;
};

// A session bus of the test's own; address() is empty when dbus-daemon
// could not start.
class PrivateSessionBus {
 public:
  PrivateSessionBus() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    daemon_.emplace(std::vector<std::string>{"dbus-daemon", "--session", "--nofork", "--print-address=1"},
                    std::vector<std::string>{}, "/dev/null", fds[1]);
    close(fds[1]);
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n') address_.push_back(c);
    close(fds[0]);
  }
  const std::string& address() const { return address_; }

 private:
  std::optional<Child> daemon_;
  std::string address_;
};

}  // namespace testing_support
