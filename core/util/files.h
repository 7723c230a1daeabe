// Whole-file writes with every system-call loop in one place: writing all
// bytes, creating a new private file, replacing a file atomically through a
// temporary file and a rename, and creating private folders. Errors are the
// errno of the failing call (util::os_error_text words it). Any thread; each
// call works on its own descriptors.
#pragma once

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "util/result.h"

namespace util {

// Writes every byte to `fd`, repeating short and interrupted writes; a write
// that takes nothing fails with EIO. For sockets, rpc::write_all, which also
// never raises SIGPIPE.
[[nodiscard]] util::Result<void, int> write_all(int fd, std::string_view bytes);

// The whole file. Answers the errno of the failure.
[[nodiscard]] util::Result<std::string, int> read_file(const std::filesystem::path& path);

// Creates `path`, which must not exist yet, never through a link (EEXIST
// when the name is taken, ELOOP for a link), with `mode`, and writes `bytes`;
// with `sync`, also flushes them to disk before closing. A failure after the
// creation removes the file again.
[[nodiscard]] util::Result<void, int> write_new_file(const std::filesystem::path& path,
                                                     std::string_view bytes, mode_t mode = 0600,
                                                     bool sync = false);

// Why a replacement failed: writing the temporary file, or renaming it over
// the target. Either way the target is unchanged and the temporary file gone.
struct ReplaceError {
  enum class Step { Write, Rename } step;
  int err;
};

// Writes `bytes` to a new file with a unique name beside `path` (created
// exclusively, `mode`), flushes it to disk, renames it over `path`, and
// flushes the directory so the rename is durable too (a failure of that last
// step is not an error: the file is in place).
[[nodiscard]] util::Result<void, ReplaceError> replace_atomically(const std::filesystem::path& path,
                                                                  std::string_view bytes, mode_t mode = 0600);

// Flushes a folder's entries (a rename or a new file in it) to disk. Best
// effort: what was written is in place either way.
void sync_dir(const std::filesystem::path& dir);

// Why make_private_dirs failed: the folder it could not create and the errno.
struct MakeDirsError {
  std::filesystem::path dir;
  int err;
};

// mkdir -p: creates `dir` and its missing parents, each with mode 0700 (the
// umask applies); folders that exist already are left as they are.
[[nodiscard]] util::Result<void, MakeDirsError> make_private_dirs(const std::filesystem::path& dir);

// Removes what replace_atomically of `path` leaves behind when its process is
// killed before the rename: regular files of this user named
// ".{name}.XXXXXX.tmp" beside `path`. Only while no other process may be
// writing `path`. Answers how many were removed.
std::size_t remove_stale_temporaries(const std::filesystem::path& path);

}  // namespace util
