/*
 * Keeps a trained classifier on disk as a folder of two files and puts a finished folder in the
 * place of an older one. A folder counts as a model when its marker file holds exactly the
 * expected text, and that check stands in front of each replacement. place_model_folder first
 * brings the new folder beside its target under a unique name and only then renames it in, so a
 * failed move or copy does not touch the target. Errors travel as text that starts with the path
 * concerned.
 */
#include "model_folder.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "util/files.h"
#include "util/os_error.h"

namespace hourlark_ml {
namespace fs = std::filesystem;
namespace {

constexpr const char* kMarkerName = "hourlark-ml-model";
constexpr std::string_view kMarkerText = "hourlark-ml personal model\n";
constexpr const char* kClassifierName = "classifier.bin";

// Takes the error number by value, so errno is read before the formatting can change it.
std::string errno_text(const fs::path& path, int error) {
  return fmt::format("{}: {}", path.string(), util::errno_description(error));
}

// The folder replaces a working model, so its bytes must be on disk first.
util::Result<void, std::string> write_file(const fs::path& path, std::string_view bytes) {
  auto written = util::write_new_file(path, bytes, 0600, true);
  if (!written) return std::unexpected(errno_text(path, written.error()));
  return {};
}

// lstat does not follow links, so a link to a model folder gives false here even though
// load_model_folder would accept it.
bool is_real_folder(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Moves a folder; across file systems it is copied and the original removed.
util::Result<void, std::string> move_folder(const fs::path& from, const fs::path& to) {
  if (::rename(from.c_str(), to.c_str()) == 0) return {};
  // EXDEV means the two paths lie on different file systems, the one failure that copying can get
  // round.
  if (errno != EXDEV) return std::unexpected(errno_text(to, errno));
  std::error_code ec;
  fs::copy(from, to, fs::copy_options::recursive, ec);
  if (ec) {
    // A half-made copy must not stay behind, and the caller has no guard on `to` yet. The reason
    // reported is the copy's, not the removal's.
    std::error_code ignored;
    fs::remove_all(to, ignored);
    return std::unexpected(fmt::format("{}: {}", to.string(), ec.message()));
  }
  // The copy is complete by now, so trouble with removing the original is not reported as a failed
  // move.
  fs::remove_all(from, ec);
  return {};
}

// Removes a folder on every path out of a scope unless released.
class RemoveOnExit {
 public:
  explicit RemoveOnExit(fs::path path) : path_(std::move(path)) {}
  ~RemoveOnExit() {
    // An empty path is the released state.
    if (path_.empty()) return;
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  RemoveOnExit(const RemoveOnExit&) = delete;
  RemoveOnExit& operator=(const RemoveOnExit&) = delete;
  void release() { path_.clear(); }

 private:
  fs::path path_;
};

// Stays in the parent of `out`, so the final rename does not cross a directory level. For
// "/d/model" and the role "new" it gives "/d/.model.hourlark-ml-new-" followed by a fresh UUID,
// which keeps two runs from meeting on one name.
fs::path sibling(const fs::path& out, std::string_view role) {
  return out.parent_path() /
         fmt::format(".{}.hourlark-ml-{}-{}", out.filename().string(), role, random_uuid_text());
}

// Swaps `staged` and `out` without a moment in which `out` is missing where
// the file system allows it, else in two renames with a way back.
util::Result<void, std::string> swap_into_place(const fs::path& staged, const fs::path& out) {
  if (::renameat2(AT_FDCWD, staged.c_str(), AT_FDCWD, out.c_str(), RENAME_EXCHANGE) == 0) return {};
  // These two codes mean that the exchange flag or the call itself is not supported; other errors
  // are real and end the swap with `out` unchanged.
  if (errno != EINVAL && errno != ENOSYS) return std::unexpected(errno_text(out, errno));
  const fs::path backup = sibling(out, "old");
  if (::rename(out.c_str(), backup.c_str()) != 0) return std::unexpected(errno_text(out, errno));
  if (::rename(staged.c_str(), out.c_str()) != 0) {
    // Saved first, because the rename that puts the old model back can overwrite errno.
    const int error = errno;
    ::rename(backup.c_str(), out.c_str());
    return std::unexpected(errno_text(out, error));
  }
  // `staged` now names what was at `out`, so the caller removes the old model.
  if (::rename(backup.c_str(), staged.c_str()) != 0) {
    // The caller knows only the name `staged`, so a backup that could not take that name has to be
    // removed here.
    std::error_code ignored;
    fs::remove_all(backup, ignored);
  }
  return {};
}

// For a target that was seen to be free: with RENAME_NOREPLACE the kernel refuses if something has
// appeared at `out` since.
util::Result<void, std::string> rename_new(const fs::path& staged, const fs::path& out) {
  if (::renameat2(AT_FDCWD, staged.c_str(), AT_FDCWD, out.c_str(), RENAME_NOREPLACE) == 0) return {};
  if (errno != EINVAL && errno != ENOSYS) return std::unexpected(errno_text(out, errno));
  if (::rename(staged.c_str(), out.c_str()) != 0) return std::unexpected(errno_text(out, errno));
  return {};
}

}  // namespace

std::string random_uuid_text() {
  std::random_device device;
  std::uint8_t bytes[16];
  for (int i = 0; i < 16; i += 4) {
    // One 32-bit draw fills four bytes, lowest first: 0x11223344 becomes 44 33 22 11.
    const std::uint32_t r = device();
    for (int k = 0; k < 4; ++k) bytes[i + k] = static_cast<std::uint8_t>(r >> (8 * k));
  }
  // Keeps the low four bits and fixes the high ones: 0xAB becomes 0x4B.
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
  // Fixes the top two bits only: 0xFF becomes 0xBF.
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  std::string out;
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    out += fmt::format("{:02X}", bytes[i]);
  }
  return out;
}

util::Result<std::string, std::string> read_file(const fs::path& path) {
  auto text = util::read_file(path);
  if (!text) return std::unexpected(errno_text(path, text.error()));
  return std::move(*text);
}

util::Result<void, std::string> write_model_folder(const fs::path& folder, const TextClassifier& model) {
  // mkdir fails on an existing path, so nothing already there is written into.
  if (::mkdir(folder.c_str(), 0700) != 0) return std::unexpected(errno_text(folder, errno));
  // The marker goes last, so a folder whose classifier could not be written is not recognised as a
  // model.
  if (auto r = write_file(folder / kClassifierName, model.serialize()); !r) return r;
  return write_file(folder / kMarkerName, kMarkerText);
}

namespace {

bool has_marker(const fs::path& folder) {
  struct stat st {};
  const fs::path marker = folder / kMarkerName;
  if (::lstat(marker.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const auto text = read_file(marker);
  return text && *text == kMarkerText;
}

}  // namespace

bool is_model_folder(const fs::path& path) { return is_real_folder(path) && has_marker(path); }

util::Result<TextClassifier, std::string> load_model_folder(const fs::path& folder) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return std::unexpected(errno_text(folder, errno));
  // Reading through a link is harmless, so unlike replacing, loading follows
  // one.
  if (!S_ISDIR(st.st_mode) || !has_marker(folder)) {
    return std::unexpected(fmt::format("{}: not a personal model written by hourlark-ml", folder.string()));
  }
  const auto bytes = read_file(folder / kClassifierName);
  if (!bytes) return std::unexpected(bytes.error());
  auto model = TextClassifier::deserialize(*bytes);
  if (!model) return std::unexpected(fmt::format("{}: {}", folder.string(), model.error()));
  return model;
}

util::Result<void, std::string> place_model_folder(const fs::path& built, const fs::path& out) {
  const fs::path staged = sibling(out, "new");
  if (auto moved = move_folder(built, staged); !moved) return moved;
  // Armed only after the move; from here on each failing return deletes the staged folder, while
  // move_folder clears its own partial copy.
  RemoveOnExit cleanup(staged);

  struct stat st {};
  // lstat also finds a dangling link, which then counts as occupied and is refused.
  if (::lstat(out.c_str(), &st) == 0) {
    if (!is_model_folder(out)) {
      return std::unexpected(fmt::format(
          "{}: not a personal model written by hourlark-ml, so it is not replaced", out.string()));
    }
    // On success `staged` holds the old model, which `cleanup` removes.
    return swap_into_place(staged, out);
  }
  // Only a missing entry means the place is free; a permission error, for one, must not be taken
  // for that.
  if (errno != ENOENT) return std::unexpected(errno_text(out, errno));
  if (auto placed = rename_new(staged, out); !placed) return placed;
  cleanup.release();
  return {};
}

}  // namespace hourlark_ml
