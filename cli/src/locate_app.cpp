/*
 * Makes sure the desktop app answers on its socket, starting it when needed. locate_app asks the
 * socket first, then refuses a foreign data directory, picks an executable, spawns it detached and
 * waits for the socket; in this order an app that already answers is not started again. The result
 * is true when the app was started here, false when it was already answering, and a message
 * otherwise.
 */
#include "locate_app.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include <fmt/format.h>

#include "file_paths.h"
#include "offline_store.h"
#include "rpc/framing.h"
#include "rpc/protocol.h"
#include "settings/paths.h"
#include "socket_client.h"

extern char** environ;

namespace client {

namespace {

constexpr const char* kExecutableName = "hourlark";

bool is_regular_file(const std::string& path) {
  struct stat st {};
  // stat follows links, so a link to an executable counts. The execute permission is not looked at
  // here.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Starts the program with its standard streams on the null device, in a new
// session so that it leaves kelo's terminal and process group.
util::Result<pid_t, std::string> spawn_detached(const std::string& executable, bool show) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Each file is opened on the given descriptor number in the child and replaces the stream
  // inherited there.
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);

  // posix_spawn takes argv as pointers to writable characters, hence the local copies, which must
  // live until the call returns.
  std::string program = executable;
  std::string background = "--background";
  std::vector<char*> argv{program.data()};
  if (!show) argv.push_back(background.data());
  argv.push_back(nullptr);

  pid_t pid = -1;
  // posix_spawn returns its error number instead of reporting it through errno, so rc goes into
  // the message.
  const int rc = ::posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0)
    return std::unexpected(fmt::format("could not start {}: {}", executable, rpc::os_error_text(rc)));
  return pid;
}

}  // namespace

std::vector<std::string> app_candidates() {
  // A set KELO_APP is the sole candidate, with no fallback to the usual places.
  if (const char* app = std::getenv("KELO_APP")) return {app};
  std::vector<std::string> out;
  if (auto self = kelo::own_executable())
    out.push_back((std::filesystem::path(*self).parent_path() / kExecutableName).string());
  out.push_back(std::string("/usr/local/bin/") + kExecutableName);
  out.push_back(std::string("/usr/bin/") + kExecutableName);
  if (const char* home = std::getenv("HOME"))
    out.push_back(std::string(home) + "/.local/bin/" + kExecutableName);
  return out;
}

std::optional<std::string> refuse_other_data_dir(const std::string& data_dir) {
  const auto own = settings::data_dir();
  if (!own) return std::nullopt;
  std::error_code ec;
  // Resolves links and dots in the part of the path that exists, so two spellings of one folder
  // compare equal even before the folder has been created.
  const auto wanted = std::filesystem::weakly_canonical(data_dir, ec);
  const auto program = std::filesystem::weakly_canonical(*own, ec);
  if (wanted == program) return std::nullopt;
  return fmt::format(
      "Hourlark keeps its data in {}, so kelo cannot start it for --data-dir {}. Nothing was started; "
      "run the command without --data-dir.",
      own->string(), data_dir);
}

util::Result<bool, std::string> locate_app(const ClientPaths& paths, bool show) {
  if (is_answering(paths.socket_path)) return false;
  // A program started here would open its own data directory and never
  // answer on this one's socket.
  if (auto refused = refuse_other_data_dir(paths.data_dir)) return std::unexpected(*refused);

  std::string executable;
  // Taken without the file test, so a wrong KELO_APP shows up as a start error that names its
  // path, not as an app that could not be found.
  if (std::getenv("KELO_APP")) {
    executable = app_candidates().front();
  } else {
    for (const auto& c : app_candidates()) {
      if (is_regular_file(c)) {
        executable = c;
        break;
      }
    }
    if (executable.empty()) {
      if (has_database(paths.data_dir))
        return std::unexpected(
            std::string("Could not find the Hourlark app. Install it, or set KELO_APP to its executable."));
      return std::unexpected(no_data_message());
    }
  }

  auto pid = spawn_detached(executable, show);
  if (!pid) return std::unexpected(pid.error());
  if (auto waited = wait_for_socket(paths.socket_path, kStartWait, *pid); !waited)
    return std::unexpected(waited.error());
  return true;
}

}  // namespace client
