/*
 * Checks or creates the data folder and narrows the permissions of the database files in it.
 * prepare_data_dir creates a missing folder and then applies the same check an existing one gets;
 * secure_database_files works on the files inside and does not check the folder itself.
 */
#include "settings/data_dir.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "util/fd.h"
#include "util/files.h"
#include "util/os_error.h"

namespace settings {

namespace {

namespace fs = std::filesystem;

using util::os_error_text;

// What is wrong with a folder's status for holding the data, or nothing.
std::string fault_of(const struct stat& st) {
  if (!S_ISDIR(st.st_mode)) return "it is not a folder";
  if (st.st_uid != ::geteuid()) return fmt::format("it belongs to another user (uid {})", st.st_uid);
  // Tests the write bits of group and others: 0755 passes, 0775 is refused. Reading by others is
  // no fault here.
  if ((st.st_mode & 022) != 0) return fmt::format("others can write to it (mode {:04o})", st.st_mode & 07777);
  return {};
}

std::string refusal(const fs::path& dir, const std::string& fault) {
  return fmt::format(
      "The data folder {} is not safe to use: {}. It must be a folder of your own that no one else can write "
      "to.",
      dir.string(), fault);
}

}  // namespace

util::Result<void, std::string> check_data_dir(const fs::path& dir) {
  struct stat st {};
  // lstat describes a link itself, which lets a link be told from a folder and its target be named
  // in the refusal.
  if (::lstat(dir.c_str(), &st) != 0)
    return std::unexpected(
        fmt::format("could not look at data dir {}: {}", dir.string(), os_error_text(errno)));
  if (!S_ISLNK(st.st_mode)) {
    if (auto fault = fault_of(st); !fault.empty()) return std::unexpected(refusal(dir, fault));
    return {};
  }
  std::error_code ec;
  const fs::path target = fs::canonical(dir, ec);
  // stat follows the link and overwrites st, so fault_of below judges the target and not the link.
  if (ec || ::stat(dir.c_str(), &st) != 0)
    return std::unexpected(refusal(dir, "it is a link that leads nowhere"));
  if (auto fault = fault_of(st); !fault.empty())
    return std::unexpected(refusal(dir, fmt::format("it is a link to {}, and {}", target.string(), fault)));
  return {};
}

util::Result<void, std::string> prepare_data_dir(const fs::path& dir) {
  struct stat st {};
  // A dangling link exists for lstat, so nothing is created for it and the check refuses it.
  if (::lstat(dir.c_str(), &st) != 0) {
    if (auto made = util::make_private_dirs(dir); !made)
      return std::unexpected(fmt::format("could not create data dir: {}", os_error_text(made.error().err)));
  }
  return check_data_dir(dir);
}

util::Result<void, std::string> secure_database_files(const fs::path& dir) {
  const fs::path database = dir / "activity.db";
  // Creating the file here gives it mode 0600 from the start. EEXIST is the ordinary case on later
  // runs.
  util::Fd created(::open(database.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!created && errno != EEXIST)
    return std::unexpected(fmt::format("could not create {}: {}", database.string(), os_error_text(errno)));
  for (const char* suffix : {"", "-wal", "-shm"}) {
    const fs::path path = database.string() + suffix;
    // O_NOFOLLOW makes a link fail to open, and O_NONBLOCK keeps a named pipe from stalling the
    // call.
    util::Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) {
      // The companion files may be absent; that is no error.
      if (errno == ENOENT) continue;
      return std::unexpected(fmt::format("could not open {}: {}", path.string(), os_error_text(errno)));
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
      return std::unexpected(fmt::format("could not look at {}: {}", path.string(), os_error_text(errno)));
    // Changes the opened file through its descriptor, whatever the path names by then. Mode 0644
    // becomes 0600, and 0600 is left alone.
    if ((st.st_mode & 077) != 0 && ::fchmod(fd.get(), st.st_mode & 0700) != 0)
      return std::unexpected(
          fmt::format("could not make {} private: {}", path.string(), os_error_text(errno)));
  }
  return {};
}

}  // namespace settings
