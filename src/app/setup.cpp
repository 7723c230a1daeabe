#include "app/setup.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "util/os_error.h"

namespace lib {

namespace {

namespace fs = std::filesystem;

void link_failed(const std::string& why) {
  std::fputs(fmt::format("could not update ~/.local/bin/kelo: {}\n", why).c_str(), stderr);
}

// A link we may replace: a symbolic link whose target is a program named kelo.
bool is_kelo_link(const fs::path& path) {
  std::error_code ec;
  if (!fs::is_symlink(fs::symlink_status(path, ec))) return false;
  return fs::read_symlink(path, ec).filename() == "kelo" && !ec;
}

}  // namespace

void link_kelo(const fs::path& executable) {
  const fs::path kelo = executable.parent_path() / "kelo";
  std::error_code ec;
  if (!fs::is_regular_file(kelo, ec)) return;
  const char* home = std::getenv("HOME");
  if (home == nullptr) return link_failed("HOME is not set");
  const fs::path bin = fs::path(home) / ".local" / "bin";
  fs::create_directories(bin, ec);
  if (ec) return link_failed(util::os_error_text(ec.value()));
  const fs::path link = bin / "kelo";
  if (fs::exists(fs::symlink_status(link, ec)) && !is_kelo_link(link))
    return link_failed(fmt::format("{} is not a link to kelo; left as it is", link.string()));

  const fs::path temporary = bin / fmt::format(".kelo-{}", getpid());
  unlink(temporary.c_str());
  if (symlink(fs::absolute(kelo).c_str(), temporary.c_str()) != 0)
    return link_failed(util::os_error_text(errno));
  if (rename(temporary.c_str(), link.c_str()) != 0) {
    const int err = errno;
    unlink(temporary.c_str());
    link_failed(util::os_error_text(err));
  }
}

std::expected<void, std::string> create_data_dir(const fs::path& data_dir) {
  std::error_code ec;
  if (data_dir.has_parent_path()) fs::create_directories(data_dir.parent_path(), ec);
  if (ec)
    return std::unexpected(fmt::format("could not create data dir: {}", util::os_error_text(ec.value())));
  if (mkdir(data_dir.c_str(), 0700) != 0 && errno != EEXIST)
    return std::unexpected(fmt::format("could not create data dir: {}", util::os_error_text(errno)));
  if (!fs::is_directory(data_dir))
    return std::unexpected(
        fmt::format("could not create data dir: {} is not a directory", data_dir.string()));
  return {};
}

std::expected<util::Fd, std::string> lock_data_dir(const fs::path& data_dir,
                                                   const std::function<bool()>& hand_over,
                                                   std::chrono::milliseconds retry) {
  const fs::path path = data_dir / "app.lock";
  util::Fd fd(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  if (!fd)
    return std::unexpected(fmt::format("could not open {}: {}", path.string(), util::os_error_text(errno)));
  bool told = false;
  for (;;) {
    if (flock(fd.get(), LOCK_EX | LOCK_NB) == 0) return fd;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK)
      return std::unexpected(fmt::format("could not lock {}: {}", path.string(), util::os_error_text(errno)));
    if (hand_over()) return util::Fd();
    if (!told) {
      std::fputs(fmt::format("hourlark: waiting for {}, held by kelo or a starting hourlark\n", path.string())
                     .c_str(),
                 stderr);
      told = true;
    }
    std::this_thread::sleep_for(retry);
  }
}

}  // namespace lib
