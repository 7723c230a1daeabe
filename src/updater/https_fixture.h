// Tests only: starts testdata/https_fixture.py, a local HTTPS server on
// 127.0.0.1 with a throw-away certificate authority made when it starts, and
// stops it when the object goes away. Files to serve go in files(); control()
// steers the answers (see the script).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "testing/temp_dir.h"

extern char** environ;

namespace updater::testing_support {

class HttpsFixture {
 public:
  HttpsFixture() {
    const char* source = std::getenv("HOURLARK_SOURCE_DIR");
    const std::string script = std::string(source ? source : ".") + "/src/updater/testdata/https_fixture.py";
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) std::abort();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::vector<std::string> args = {"/usr/bin/python3", script, dir_.path().string()};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) std::abort();
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    // The first line is "port N"; making the certificates takes a moment.
    std::string line;
    pollfd p{out[0], POLLIN, 0};
    while (line.find('\n') == std::string::npos && ::poll(&p, 1, 30'000) == 1) {
      char buf[64];
      ssize_t n = ::read(out[0], buf, sizeof buf);
      if (n <= 0) break;
      line.append(buf, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    std::istringstream in(line);
    std::string word;
    in >> word >> port_;
    if (word != "port" || port_ == 0) std::abort();
  }
  ~HttpsFixture() {
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  HttpsFixture(const HttpsFixture&) = delete;
  HttpsFixture& operator=(const HttpsFixture&) = delete;

  std::string url(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(port_) + path;
  }
  std::string ca_file() const { return (dir_.path() / "tls" / "ca.pem").string(); }

  void put(const std::string& name, const std::string& bytes) const {
    write(dir_.path() / "files" / name, bytes);
  }
  // "NAME.status" with a status, or "NAME.hang" with anything.
  void control(const std::string& name, const std::string& text) const {
    write(dir_.path() / "control" / name, text);
  }
  void clear_control(const std::string& name) const {
    std::filesystem::remove(dir_.path() / "control" / name);
  }

  // The paths requested so far, in order.
  std::vector<std::string> requests() const {
    std::ifstream in(dir_.path() / "requests.log");
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  }

 private:
  static void write(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
  }

  ::testing_support::TempDir dir_;
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace updater::testing_support
