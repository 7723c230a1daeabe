// Installing a verified update archive (a gzip'd tar of the install folder's
// contents) in place of the running program's install folder: the archive is
// unpacked into a new folder beside it, checked, and swapped in by a rename, so
// that any failure leaves the install folder as it was. Any thread; the caller
// makes sure only one installation runs.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "util/result.h"

namespace updater {

// Where the running program lies: its folder and its executable's name there.
struct InstallTarget {
  std::filesystem::path dir;
  std::string executable;
};

// The running executable's folder (from /proc/self/exe).
util::Result<InstallTarget, std::string> running_install_target();

struct UnpackLimits {
  std::uint64_t max_bytes = 1ull << 30;  // file contents, summed
  std::uint64_t max_entries = 20'000;
};

// Refuses an install that is not this program's own to replace, whoever runs
// it (root included): a folder under a system prefix (/usr but for /usr/local,
// /bin, /sbin, /lib*, /etc, /), an executable that dpkg lists as a package's
// file, a folder holding anything but a release's own files (the three
// programs), or a folder this
// user cannot replace (owned by someone else, or in a folder it cannot write).
// `root` stands for "/" (the system prefixes and dpkg's lists lie under it) so
// that tests can build a system of their own.
util::Result<void, std::string> check_install_dir(const InstallTarget& target,
                                                  const std::filesystem::path& root = "/");

// Unpacks the gzip'd tar `archive` into the empty folder `dest`: regular
// files, folders and symbolic links that stay inside (no absolute or ".."
// targets) only; absolute names, ".." parts, hard links, devices and anything
// over the limits fail. Never follows a link while unpacking.
util::Result<void, std::string> unpack_archive(std::string_view archive, const std::filesystem::path& dest,
                                               const UnpackLimits& limits);

// Unpacks beside the install folder, checks that the result carries the
// executable and everything the install folder holds now, then swaps it in.
// On failure nothing in or beside the install folder is left changed.
util::Result<void, std::string> install_archive(std::string_view archive, const InstallTarget& target,
                                                const UnpackLimits& limits);

}  // namespace updater
