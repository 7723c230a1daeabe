#include "app/setup.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <vector>

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "util/fd.h"
#include "util/files.h"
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

// ---- moving the earlier data folder ----

std::string move_failed(const fs::path& legacy, const std::string& why) {
  return fmt::format("could not move the data folder {}: {}", legacy.string(), why);
}

util::Result<void, std::string> copy_file(const fs::path& from, const fs::path& to, mode_t mode) {
  auto bytes = util::read_file(from);
  if (!bytes)
    return std::unexpected(
        fmt::format("could not read {}: {}", from.string(), util::os_error_text(bytes.error())));
  if (auto written = util::write_new_file(to, *bytes, mode & 0700, true); !written)
    return std::unexpected(
        fmt::format("could not write {}: {}", to.string(), util::os_error_text(written.error())));
  return {};
}

// Copies folders, regular files (with their owner permissions) and links as
// they are; anything else (a socket, a device) has no place in the data.
util::Result<void, std::string> copy_tree(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path source = it->path();
    const fs::path target = to / source.filename();
    struct stat st {};
    if (::lstat(source.c_str(), &st) != 0)
      return std::unexpected(
          fmt::format("could not look at {}: {}", source.string(), util::os_error_text(errno)));
    if (S_ISDIR(st.st_mode)) {
      if (::mkdir(target.c_str(), 0700) != 0)
        return std::unexpected(
            fmt::format("could not create {}: {}", target.string(), util::os_error_text(errno)));
      if (auto copied = copy_tree(source, target); !copied) return copied;
    } else if (S_ISREG(st.st_mode)) {
      if (auto copied = copy_file(source, target, st.st_mode); !copied) return copied;
    } else if (S_ISLNK(st.st_mode)) {
      const fs::path link = fs::read_symlink(source, ec);
      if (ec || ::symlink(link.c_str(), target.c_str()) != 0)
        return std::unexpected(fmt::format("could not copy the link {}", source.string()));
    }
  }
  if (ec) return std::unexpected(fmt::format("could not list {}: {}", from.string(), ec.message()));
  util::sync_dir(to);
  return {};
}

// Every folder, file and link of `from` is in `to` with the same bytes.
util::Result<void, std::string> check_copy(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  for (fs::recursive_directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path copy = to / it->path().lexically_relative(from);
    const auto kind = it->symlink_status(ec).type();
    if (kind != fs::file_type::directory && kind != fs::file_type::regular && kind != fs::file_type::symlink)
      continue;
    bool same = fs::symlink_status(copy, ec).type() == kind;
    if (same && kind == fs::file_type::regular) {
      auto a = util::read_file(it->path());
      auto b = util::read_file(copy);
      same = a && b && *a == *b;
    } else if (same && kind == fs::file_type::symlink) {
      same = fs::read_symlink(it->path(), ec) == fs::read_symlink(copy, ec);
    }
    if (!same) return std::unexpected(fmt::format("the copy of {} differs", it->path().string()));
  }
  if (ec) return std::unexpected(fmt::format("could not check the copy: {}", ec.message()));
  return {};
}

// Copies the earlier folder beside the data directory, checks the copy and
// puts it in place; the earlier folder is removed only after that.
util::Result<void, std::string> copy_across(const fs::path& legacy, const fs::path& data_dir) {
  std::string pattern = (data_dir.parent_path() / ".hourlark-moving-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr)
    return std::unexpected(fmt::format("could not create a folder beside {}: {}", data_dir.string(),
                                       util::os_error_text(errno)));
  const fs::path staging = pattern;
  auto done = copy_tree(legacy, staging);
  if (done) done = check_copy(legacy, staging);
  if (done && ::rename(staging.c_str(), data_dir.c_str()) != 0)
    done = std::unexpected(fmt::format("could not put the copy in place: {}", util::os_error_text(errno)));
  std::error_code ec;
  if (!done) {
    fs::remove_all(staging, ec);
    return done;
  }
  util::sync_dir(data_dir.parent_path());
  fs::remove_all(legacy, ec);
  if (ec)
    std::fputs(fmt::format("hourlark: the data was copied to {}, but {} could not be removed: {}\n",
                           data_dir.string(), legacy.string(), ec.message())
                   .c_str(),
               stderr);
  return {};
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

util::Result<util::Fd, std::string> lock_data_dir(const fs::path& data_dir,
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

util::Result<std::optional<std::string>, std::string> move_legacy_data(const fs::path& legacy,
                                                                       const fs::path& data_dir,
                                                                       LegacyMove how) {
  struct stat st {};
  if (::lstat(legacy.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
  std::error_code ec;
  if (fs::exists(fs::symlink_status(data_dir / "activity.db", ec))) return std::nullopt;
  // An empty data directory is taken as not there; one with files of its
  // own is never mixed with the earlier data.
  if (fs::is_directory(fs::symlink_status(data_dir, ec)) && !fs::is_empty(data_dir, ec))
    return std::unexpected(move_failed(legacy, fmt::format("{} exists and is not empty", data_dir.string())));

  const fs::path lock_path = legacy / "app.lock";
  util::Fd lock(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!lock)
    return std::unexpected(move_failed(
        legacy, fmt::format("could not open {}: {}", lock_path.string(), util::os_error_text(errno))));
  if (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0)
    return std::unexpected(move_failed(
        legacy, errno == EWOULDBLOCK ? std::string("an earlier Hourlark or kelo is using it; quit it first")
                                     : util::os_error_text(errno)));

  if (auto made = util::make_private_dirs(data_dir.parent_path()); !made)
    return std::unexpected(
        move_failed(legacy, fmt::format("could not create {}: {}", made.error().dir.string(),
                                        util::os_error_text(made.error().err))));
  ::rmdir(data_dir.c_str());
  if (how == LegacyMove::RenameFirst && ::rename(legacy.c_str(), data_dir.c_str()) == 0) {
    util::sync_dir(data_dir.parent_path());
    util::sync_dir(legacy.parent_path());
  } else if (how == LegacyMove::CopyOnly || errno == EXDEV) {
    if (auto copied = copy_across(legacy, data_dir); !copied)
      return std::unexpected(move_failed(legacy, copied.error()));
  } else {
    return std::unexpected(move_failed(legacy, util::os_error_text(errno)));
  }
  return fmt::format("hourlark: moved your data from {} to {}", legacy.string(), data_dir.string());
}

}  // namespace lib
