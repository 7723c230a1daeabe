/*
 * Keeps the path of the program to start next and replaces the process with it at exit.
 * request_restart stores the path, and restart_if_requested later reads it, rebuilds the argument
 * list from /proc and calls execv. The stored path is shared state, reached only under the mutex.
 */
#include "updater/restart.h"

#include <linux/close_range.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "util/os_error.h"

namespace updater {

namespace {

std::mutex g_mutex;
std::optional<std::filesystem::path> g_requested;

// This process's arguments after the program name.
std::vector<std::string> own_arguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  std::size_t start = 0;
  // Each argument ends in a NUL byte, so "a\0\0b\0" gives "a", "" and "b": empty arguments are
  // kept.
  while (start < all.size()) {
    auto end = all.find('\0', start);
    if (end == std::string::npos) end = all.size();
    args.emplace_back(all.substr(start, end - start));
    start = end + 1;
  }
  if (!args.empty()) args.erase(args.begin());
  return args;
}

}  // namespace

void request_restart(const std::filesystem::path& executable) {
  std::lock_guard lock(g_mutex);
  g_requested = executable;
}

std::optional<std::filesystem::path> requested_restart() {
  std::lock_guard lock(g_mutex);
  return g_requested;
}

void restart_if_requested() {
  auto executable = requested_restart();
  if (!executable) return;
  std::vector<std::string> args = own_arguments();
  args.insert(args.begin(), executable->string());
  std::vector<char*> argv;
  // These pointers lead into the strings of args, which must not change or go away before execv.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // A successful execv discards whatever stdio still buffers, so it is written out first.
  std::fflush(nullptr);
  // Nothing but the standard streams may reach the new program: an inherited
  // app.lock would keep its own lock from it.
  ::syscall(SYS_close_range, 3u, ~0u, CLOSE_RANGE_CLOEXEC);
  ::execv(executable->c_str(), argv.data());
  // Reached only on failure, since execv does not return otherwise.
  std::fputs(fmt::format("could not restart Hourlark: {}\n", util::os_error_text(errno)).c_str(), stderr);
}

}  // namespace updater
