/*
 * Installs and removes a symbolic link named kelo to the running executable, and hands out shell
 * completion scripts. Installing settles the folder, creates it, then inspects the entry and makes
 * a link only where nothing exists. Failures come back as a Response; removal and completions
 * answer with ready text on success.
 */
#include "local_commands.h"

#include <errno.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include <fmt/format.h>

#include "command_tree.h"
#include "completions.h"
#include "file_paths.h"
#include "rpc/framing.h"
#include "util/unicode.h"

namespace kelo {

namespace {

// The target of a link as stored, unresolved; none when it cannot be read.
std::optional<std::string> link_target(const std::string& path) {
  char buf[PATH_MAX];
  const ssize_t n = ::readlink(path.c_str(), buf, sizeof buf);
  // readlink cuts a long target without an error and adds no terminator, so a completely filled
  // buffer counts as unreadable and the length has to come from n.
  if (n < 0 || static_cast<std::size_t>(n) >= sizeof buf) return std::nullopt;
  return std::string(buf, static_cast<std::size_t>(n));
}

Response installed(const std::string& executable, const std::string& link, bool unchanged) {
  json::Value data = json::Value::object();
  data["executable"] = util::make_valid_utf8(executable);
  data["path"] = util::make_valid_utf8(link);
  data["unchanged"] = unchanged;
  return Response::success(std::move(data));
}

}  // namespace

Response install_path(const std::optional<std::string>& dir) {
  std::string folder;
  if (dir) {
    folder = *dir;
  } else {
    const char* home = std::getenv("HOME");
    if (!home) return Response::failed("HOME is not set; pass --dir");
    folder = std::string(home) + "/.local/bin";
  }
  auto absolute = make_absolute(folder);
  if (!absolute) return Response::failed(absolute.error());
  folder = *absolute;

  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return Response::failed(rpc::os_error_text(ec.value()));

  auto executable = own_executable();
  if (!executable) return Response::failed(executable.error());

  const std::string link = (std::filesystem::path(folder) / "kelo").string();
  struct stat st {};
  // lstat looks at the entry itself, so a link whose target is gone still counts as existing and
  // is not replaced.
  if (::lstat(link.c_str(), &st) != 0) {
    const int err = errno;
    if (err != ENOENT) return Response::failed(rpc::os_error_text(err));
    // symlink fails if an entry has appeared since the lstat, so nothing is overwritten even then.
    if (::symlink(executable->c_str(), link.c_str()) != 0) return Response::failed(rpc::os_error_text(errno));
    return installed(*executable, link, false);
  }
  if (S_ISLNK(st.st_mode)) {
    auto target = link_target(link);
    // Compares the stored target, not the file it leads to: a link that reaches this executable
    // through another link is refused.
    if (target && std::filesystem::path(*target) == std::filesystem::path(*executable))
      return installed(*executable, link, true);
  }
  return Response::failed(fmt::format("{} already exists; nothing was replaced", link));
}

RunOutcome uninstall_path() {
  const char* home = std::getenv("HOME");
  if (!home) return Response::failed("HOME is not set");
  const std::string path = std::string(home) + "/.local/bin/kelo";
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    const int err = errno;
    if (err == ENOENT) return ReadyText{fmt::format("No installed kelo at {}", path)};
    return Response::failed(rpc::os_error_text(err));
  }
  // Removes the link and not its target; a directory of that name makes unlink fail and stays.
  if (::unlink(path.c_str()) != 0) return Response::failed(rpc::os_error_text(errno));
  return ReadyText{fmt::format("Removed {}", path)};
}

RunOutcome completions(CompletionShell shell) {
  return ReadyText{util::make_valid_utf8(completion_script(command_tree(), shell))};
}

}  // namespace kelo
