/*
 * Replaces the program's install folder with the contents of a gzipped tar archive.
 * install_archive() first checks that the folder may be replaced, then unpacks into a new folder
 * beside it, checks the result and swaps the two, so the running install stays as it was until the
 * last step. Unpacking works relative to open folder descriptors and takes only folders, regular
 * files and links that stay inside. Failures travel up as text, and the folder beside the install
 * is removed on each way out.
 */
#include "updater/install.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <set>
#include <vector>

#include <fmt/format.h>

#include "util/fd.h"
#include "util/os_error.h"
#include "util/try.h"

namespace updater {

namespace fs = std::filesystem;

namespace {

using util::Fd;

struct ArchiveDeleter {
  void operator()(archive* a) const { archive_read_free(a); }
};

// Reads errno, so it has to be called before anything else can change it.
std::string system_error(std::string_view what, const std::string& name) {
  return fmt::format("could not {} {}: {}", what, name, util::os_error_text(errno));
}

// The parts of an entry's name, or a failure for a name that could leave the
// folder.
util::Result<std::vector<std::string>, std::string> name_parts(std::string_view name) {
  if (name.empty() || name.front() == '/')
    return std::unexpected(fmt::format("the update archive holds an absolute or empty name \"{}\"", name));
  std::vector<std::string> parts;
  for (const auto& p : fs::path(name)) {
    const std::string s = p.string();
    if (s.empty() || s == ".") continue;
    if (s == "..")
      return std::unexpected(fmt::format("the update archive holds a name with \"..\": \"{}\"", name));
    parts.push_back(s);
  }
  return parts;
}

// Opens (creating as needed) the folder that holds the last part, following
// no link on the way.
util::Result<Fd, std::string> open_parent(int root, const std::vector<std::string>& parts,
                                          const std::string& name) {
  // A duplicate, so that dir can be closed and replaced on the way down while the caller's root
  // stays open for the next entry.
  Fd dir(::fcntl(root, F_DUPFD_CLOEXEC, 0));
  if (!dir.valid()) return std::unexpected(system_error("open", name));
  // Stops before the last part: for "a/b/c" it opens a, then b, and leaves c to the caller. A name
  // of one part gives back the root folder itself.
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    if (::mkdirat(dir.get(), parts[i].c_str(), 0755) != 0 && errno != EEXIST)
      return std::unexpected(system_error("create the folder for", name));
    // If an earlier entry made this part a link, opening it fails here instead of leading the file
    // elsewhere.
    Fd next(::openat(dir.get(), parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next.valid()) return std::unexpected(system_error("open the folder for", name));
    dir = std::move(next);
  }
  return dir;
}

util::Result<void, std::string> write_file(archive* a, int parent, const std::string& leaf, mode_t mode,
                                           const std::string& name, std::uint64_t& budget) {
  // O_EXCL makes a second entry of the same name fail rather than overwrite the first or write
  // through a link.
  Fd out(::openat(parent, leaf.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
  if (!out.valid()) return std::unexpected(system_error("create", name));
  const void* block = nullptr;
  std::size_t size = 0;
  la_int64_t offset = 0;
  for (;;) {
    int r = archive_read_data_block(a, &block, &size, &offset);
    if (r == ARCHIVE_EOF) break;
    if (r != ARCHIVE_OK)
      return std::unexpected(fmt::format("the update archive is damaged: {}", archive_error_string(a)));
    // The budget is shared by the archive's files. Comparing before subtracting keeps the unsigned
    // value from wrapping: with 100 left, a block of 60 leaves 40, and another 60 is refused.
    if (size > budget) return std::unexpected("the update archive unpacks to more than the size limit");
    budget -= size;
    const char* p = static_cast<const char*>(block);
    std::size_t left = size;
    while (left > 0) {
      // Writes at the offset the archive gives, since blocks of a sparse file may leave gaps
      // between them. A short write goes on from where it ended.
      ssize_t n = ::pwrite(out.get(), p, left, offset);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return std::unexpected(system_error("write", name));
      p += n;
      offset += n;
      left -= static_cast<std::size_t>(n);
    }
  }
  // pwrite never sets the mode past the umask: give the archive's mode back.
  if (::fchmod(out.get(), mode) != 0) return std::unexpected(system_error("set the mode of", name));
  return {};
}

// A link target that stays inside the folder whatever the links around it
// point to: relative, without "..".
bool link_stays_inside(std::string_view target) {
  if (target.empty() || target.front() == '/') return false;
  // Even "a/../b" is refused: a may itself be a link, and ".." would then start from wherever it
  // points.
  for (const auto& p : fs::path(target))
    if (p == "..") return false;
  return true;
}

std::set<std::string> top_level_names(const fs::path& dir) {
  std::set<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) names.insert(e.path().filename().string());
  return names;
}

// The names a release puts in its install folder: the three programs (the web
// interface is inside hourlark).
constexpr std::string_view kOwnFileNames[] = {"hourlark", "kelo", "hourlark-ml"};

// Resolves links in the part of the path that exists, so that a folder reached through a link
// compares equal to its real place. On an error the path is only tidied as text.
fs::path resolved(const fs::path& p) {
  std::error_code ec;
  fs::path r = fs::weakly_canonical(p, ec);
  return ec ? p.lexically_normal() : r;
}

bool is_within(const fs::path& p, const fs::path& base) {
  // From base "/usr", "/usr/lib/x" gives "lib/x" and is within; "/opt" gives "../opt" and is not.
  // The base itself gives "." and counts as within.
  const fs::path rel = p.lexically_relative(base);
  return !rel.empty() && *rel.begin() != "..";
}

// Folders the system's package manager owns. /usr/local is the local
// administrator's, which no package touches: a folder of Hourlark's own there
// updates itself, while a shared one (/usr/local/bin) holds other programs and
// is refused for that.
bool under_system_prefix(const fs::path& dir, const fs::path& root) {
  const fs::path here = resolved(dir);
  // Has to come before the loop, since usr/local also lies within usr.
  if (is_within(here, resolved(root / "usr/local"))) return false;
  for (const char* prefix : {"usr", "bin", "sbin", "lib", "lib32", "lib64", "libx32", "etc"})
    if (is_within(here, resolved(root / prefix))) return true;
  return false;
}

// dpkg's record of every package's files: one absolute name a line in
// var/lib/dpkg/info/<package>.list.
bool listed_by_dpkg(const fs::path& executable, const fs::path& root) {
  const fs::path wanted = resolved(executable);
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(root / "var/lib/dpkg/info", ec)) {
    if (e.path().extension() != ".list") continue;
    std::ifstream in(e.path());
    for (std::string line; std::getline(in, line);) {
      const fs::path listed(line);
      // Comparing the file names first spares resolving the other lines on disk. relative_path()
      // drops the leading slash; joining an absolute path would discard root.
      if (listed.filename() == executable.filename() && resolved(root / listed.relative_path()) == wanted)
        return true;
    }
  }
  return false;
}

bool holds_foreign_files(const fs::path& dir) {
  for (const auto& name : top_level_names(dir))
    if (std::ranges::find(kOwnFileNames, name) == std::end(kOwnFileNames)) return true;
  return false;
}

util::Result<void, std::string> swap_into_place(const fs::path& fresh, const fs::path& dir) {
  // Exchanges both folders in one step, so there is no moment without an install folder.
  // Afterwards fresh holds the old program.
  if (::renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, dir.c_str(), RENAME_EXCHANGE) == 0) return {};
  if (errno != EINVAL && errno != ENOSYS) return std::unexpected(system_error("replace", dir.string()));
  // No atomic exchange on this file system: move the old folder aside first
  // and back again if the new one cannot take its place.
  fs::path aside = fresh;
  aside += ".old";
  if (::rename(dir.c_str(), aside.c_str()) != 0)
    return std::unexpected(system_error("move aside", dir.string()));
  if (::rename(fresh.c_str(), dir.c_str()) != 0) {
    // The text is made before the rename back, which could change errno.
    std::string error = system_error("replace", dir.string());
    ::rename(aside.c_str(), dir.c_str());
    return std::unexpected(error);
  }
  // Leaves the old program under the name fresh, as the exchange does, so that the caller's
  // clean-up removes it. If that fails, it is deleted here.
  if (::rename(aside.c_str(), fresh.c_str()) != 0) fs::remove_all(aside);
  return {};
}

}  // namespace

util::Result<InstallTarget, std::string> running_install_target() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return std::unexpected(fmt::format("could not find the running program: {}", ec.message()));
  // Linux adds this ending to the link's target once the running file has been unlinked.
  if (exe.filename().string().ends_with(" (deleted)"))
    return std::unexpected("the running program was removed from its folder");
  return InstallTarget{exe.parent_path(), exe.filename().string()};
}

util::Result<void, std::string> check_install_dir(const InstallTarget& target, const fs::path& root) {
  const fs::path& dir = target.dir;
  const std::string package_manager = fmt::format(
      "Hourlark is installed in {}, which this user can't change; update it through your package manager",
      dir.string());
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0)
    return std::unexpected(system_error("look at the install folder", dir.string()));
  // lstat() doesn't follow links, so an install folder that is a link is refused. A path that is
  // its own parent is the root folder.
  if (!S_ISDIR(st.st_mode) || dir.parent_path() == dir) return std::unexpected(package_manager);
  // Root may write anywhere, so write access alone cannot tell a system
  // folder from one of our own: the place, dpkg and the folder's contents do.
  if (under_system_prefix(dir, root) || listed_by_dpkg(dir / target.executable, root) ||
      holds_foreign_files(dir))
    return std::unexpected(package_manager);
  // The parent must be writable too, because the new folder is created in it and the swap renames
  // entries there.
  if (st.st_uid != ::geteuid() || ::access(dir.c_str(), W_OK) != 0 ||
      ::access(dir.parent_path().c_str(), W_OK) != 0)
    return std::unexpected(package_manager);
  return {};
}

util::Result<void, std::string> unpack_archive(std::string_view data, const fs::path& dest,
                                               const UnpackLimits& limits) {
  std::unique_ptr<archive, ArchiveDeleter> a(archive_read_new());
  if (!a) return std::unexpected("could not read the update archive");
  archive_read_support_filter_gzip(a.get());
  archive_read_support_format_tar(a.get());
  if (archive_read_open_memory(a.get(), data.data(), data.size()) != ARCHIVE_OK)
    return std::unexpected(fmt::format("the update archive is damaged: {}", archive_error_string(a.get())));
  Fd root(::open(dest.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!root.valid()) return std::unexpected(system_error("open", dest.string()));

  std::uint64_t budget = limits.max_bytes;
  std::uint64_t entries = 0;
  archive_entry* entry = nullptr;
  int r = ARCHIVE_OK;
  while ((r = archive_read_next_header(a.get(), &entry)) == ARCHIVE_OK) {
    // Counts entries of every kind, folders and links included; with a limit of 10 the eleventh
    // fails.
    if (++entries > limits.max_entries) return std::unexpected("the update archive holds too many files");
    const std::string name = archive_entry_pathname(entry) ? archive_entry_pathname(entry) : "";
    auto parts = TRY(name_parts(name));
    const auto type = archive_entry_filetype(entry);
    if (parts.empty()) {
      if (type == AE_IFDIR) continue;  // "./" itself
      return std::unexpected(fmt::format("the update archive holds an absolute or empty name \"{}\"", name));
    }
    if (archive_entry_hardlink(entry) != nullptr)
      return std::unexpected(fmt::format("the update archive holds a hard link: \"{}\"", name));
    Fd parent = TRY(open_parent(root.get(), parts, name));
    const std::string& leaf = parts.back();
    // Drops special bits and write access for group and others, and lets the owner read and write:
    // 0777 becomes 0755, and 0444 becomes 0644.
    const mode_t mode = (archive_entry_perm(entry) & 0755) | 0600;
    if (type == AE_IFDIR) {
      // The folder may already exist, because open_parent() creates missing ones when a file's
      // entry comes before its folder's.
      if (::mkdirat(parent.get(), leaf.c_str(), mode | 0700) != 0 && errno != EEXIST)
        return std::unexpected(system_error("create the folder", name));
    } else if (type == AE_IFREG) {
      TRY(write_file(a.get(), parent.get(), leaf, mode, name, budget));
    } else if (type == AE_IFLNK) {
      const char* target = archive_entry_symlink(entry);
      if (!target || !link_stays_inside(target))
        return std::unexpected(
            fmt::format("the update archive holds a link that leaves its folder: \"{}\"", name));
      if (::symlinkat(target, parent.get(), leaf.c_str()) != 0)
        return std::unexpected(system_error("create the link", name));
    } else {
      return std::unexpected(fmt::format("the update archive holds a special file: \"{}\"", name));
    }
  }
  // The loop ends on anything but ARCHIVE_OK, and only the end of the archive means that it was
  // read whole.
  if (r != ARCHIVE_EOF)
    return std::unexpected(fmt::format("the update archive is damaged: {}", archive_error_string(a.get())));
  if (entries == 0) return std::unexpected("the update archive is empty");
  return {};
}

util::Result<void, std::string> install_archive(std::string_view archive_bytes, const InstallTarget& target,
                                                const UnpackLimits& limits) {
  TRY(check_install_dir(target));
  // A sibling, so that the swap can be a plain rename: for "/opt/hourlark" it is
  // "/opt/.hourlark.update-" and six characters, which mkdtemp() writes into pattern itself.
  std::string pattern =
      (target.dir.parent_path() / ("." + target.dir.filename().string() + ".update-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr)
    return std::unexpected(system_error("create a folder beside", target.dir.string()));
  const fs::path fresh = pattern;
  // Whatever happens next, the folder beside the install goes away: it holds
  // either the half-unpacked update or, after the swap, the old program.
  struct Cleanup {
    fs::path path;
    ~Cleanup() {
      std::error_code ec;
      fs::remove_all(path, ec);
    }
  } cleanup{fresh};

  struct stat st {};
  // mkdtemp() makes the folder for its owner only, but it is to take the install folder's place,
  // so it gets that folder's mode less write access for group and others: 0775 becomes 0755.
  if (::stat(target.dir.c_str(), &st) == 0) ::chmod(fresh.c_str(), st.st_mode & 07755);
  TRY(unpack_archive(archive_bytes, fresh, limits));

  struct stat exe {};
  const fs::path new_exe = fresh / target.executable;
  // The program that is running now must exist in the update under the same name, as a regular
  // file its owner can execute; a link doesn't count.
  if (::lstat(new_exe.c_str(), &exe) != 0 || !S_ISREG(exe.st_mode) || (exe.st_mode & S_IXUSR) == 0)
    return std::unexpected(fmt::format("the update archive has no program \"{}\"", target.executable));
  // After the swap the old folder is deleted, so a name found only there would be lost. New names
  // in the update are fine.
  const auto now = top_level_names(target.dir), next = top_level_names(fresh);
  for (const auto& name : now)
    if (!next.contains(name))
      return std::unexpected(
          fmt::format("the install folder {} holds \"{}\", which the update doesn't have; move Hourlark into "
                      "a folder of its own",
                      target.dir.string(), name));
  return swap_into_place(fresh, target.dir);
}

}  // namespace updater
