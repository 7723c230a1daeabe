// A private sway compositor for tests: headless (no screen, no input
// devices, software rendering) in a runtime folder of its own, run as the
// unprivileged user 65534 when the test runs as root (sway refuses root).
// Clients such as foot and swaymsg run as that user with its environment.
// Killed with its clients when the object goes away. Header-only, for
// tests; one thread.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "testing/desktop_session.h"
#include "testing/temp_dir.h"

namespace testing_support {

class HeadlessSway {
 public:
  // None when sway is not installed or does not come up.
  static std::unique_ptr<HeadlessSway> start() {
    if (!std::filesystem::exists("/usr/bin/sway")) return nullptr;
    auto s = std::unique_ptr<HeadlessSway>(new HeadlessSway());
    const auto& dir = s->dir_.path();
    if (geteuid() == 0 && chown(dir.c_str(), kUser, kUser) != 0) return nullptr;
    chmod(dir.c_str(), 0755);  // root clients (the code under test) reach the socket
    // Focus moves only when a test asks: the pointer that stands in for
    // input would otherwise focus whatever window it passes over.
    std::ofstream(dir / "config") << "output HEADLESS-1 resolution 1280x800\n"
                                     "focus_follows_mouse no\nmouse_warping none\n";
    s->sway_ = s->spawn({"sway", "-c", (dir / "config").string()},
                        {"WLR_BACKENDS=headless", "WLR_LIBINPUT_NO_DEVICES=1", "WLR_RENDERER=pixman"},
                        dir / "sway.log");
    if (s->sway_ <= 0) return nullptr;
    bool ended = false;
    const bool up = wait_until(
        [&] {
          if (waitpid(s->sway_, nullptr, WNOHANG) == s->sway_) ended = true;
          return ended || (s->find_sockets() && s->run({"swaymsg", "-t", "get_version"}) == 0);
        },
        std::chrono::seconds(30));
    if (ended) s->sway_ = -1;
    return up && !ended ? std::move(s) : nullptr;
  }

  ~HeadlessSway() {
    for (pid_t p : children_) kill(p, SIGKILL);
    for (pid_t p : children_) waitpid(p, nullptr, 0);
    if (sway_ > 0) {
      kill(sway_, SIGTERM);
      waitpid(sway_, nullptr, 0);
    }
  }

  // The compositor's socket as an absolute path, usable as a display name.
  const std::string& display() const { return display_; }
  const std::filesystem::path& dir() const { return dir_.path(); }

  // Starts a client as the compositor's user; it is killed at the end.
  pid_t spawn_client(const std::vector<std::string>& argv) {
    const pid_t p = spawn(argv, {}, dir() / "clients.log");
    if (p > 0) children_.push_back(p);
    return p;
  }
  // Runs a program as the compositor's user and answers its exit code.
  int run(const std::vector<std::string>& argv) {
    const pid_t p = spawn(argv, {}, dir() / "clients.log");
    int status = 0;
    if (p <= 0 || waitpid(p, &status, 0) != p) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
  }
  bool msg(const std::string& command) { return run({"swaymsg", command}) == 0; }
  bool focus(const std::string& title) { return msg("[title=\"" + title + "\"] focus"); }
  // Pointer motion through the seat: input as far as idle time goes (the
  // compositor has no input device of its own).
  bool input() { return msg("seat seat0 cursor move 1 1"); }

  // A foot terminal; its title becomes `later` once rename(flag) is called.
  void terminal(const std::string& app_id, const std::string& title, const std::string& flag = "",
                const std::string& later = "") {
    std::string script = "exec sleep 3600";
    if (!flag.empty()) {
      script = "while [ ! -e '" + (dir() / flag).string() + "' ]; do sleep 0.05; done; printf '\\033]2;" +
               later + "\\007'; exec sleep 3600";
    }
    spawn_client({"foot", "--app-id=" + app_id, "--title=" + title, "sh", "-c", script});
  }
  void rename(const std::string& flag) { std::ofstream(dir() / flag) << ""; }
  // Kills the compositor now, as a crash would.
  void kill_compositor() {
    if (sway_ <= 0) return;
    kill(sway_, SIGKILL);
    waitpid(sway_, nullptr, 0);
    sway_ = -1;
  }

 private:
  static constexpr uid_t kUser = 65534;
  HeadlessSway() = default;

  bool find_sockets() {
    for (const auto& e : std::filesystem::directory_iterator(dir())) {
      const std::string name = e.path().filename().string();
      if (name.starts_with("wayland-") && !name.ends_with(".lock")) {
        display_name_ = name;
        display_ = e.path().string();
      }
      if (name.starts_with("sway-ipc.")) swaysock_ = e.path().string();
    }
    if (display_.empty() || swaysock_.empty()) return false;
    return chmod(display_.c_str(), 0777) == 0 || geteuid() != 0;
  }

  pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env,
              const std::filesystem::path& log) {
    std::vector<std::string> args;
    if (geteuid() == 0) {
      args = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    }
    args.insert(args.end(), {"/usr/bin/env", "-i", "PATH=/usr/bin:/bin", "HOME=" + dir().string(),
                             "XDG_RUNTIME_DIR=" + dir().string(), "LANG=C.UTF-8"});
    if (!display_name_.empty()) args.push_back("WAYLAND_DISPLAY=" + display_name_);
    if (!swaysock_.empty()) args.push_back("SWAYSOCK=" + swaysock_);
    args.insert(args.end(), extra_env.begin(), extra_env.end());
    args.insert(args.end(), argv.begin(), argv.end());
    std::vector<char*> c_args;
    for (auto& a : args) c_args.push_back(a.data());
    c_args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0666);
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0666);
    char* no_env[] = {nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, c_args[0], &actions, nullptr, c_args.data(), no_env) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  }

  TempDir dir_;
  pid_t sway_ = -1;
  std::vector<pid_t> children_;
  std::string display_name_;
  std::string display_;
  std::string swaysock_;
};

}  // namespace testing_support
