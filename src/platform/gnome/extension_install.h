// The GNOME Shell extension that reports the focused window to Hourlark: its
// files (compiled into the program from extension/), in the variant that the
// running shell loads (the imports style up to 44, ES modules from 45), and
// their installation for this user under
// $XDG_DATA_HOME/gnome-shell/extensions/<uuid>/. The user enables it
// (kExtensionEnableCommand). Any thread; installation writes files only.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "util/result.h"

namespace platform::gnome {

inline constexpr const char* kExtensionUuid = "hourlark@tamblewick.com";
inline constexpr const char* kExtensionEnableCommand = "gnome-extensions enable hourlark@tamblewick.com";

// What capture says while the extension does not answer.
inline constexpr const char* kExtensionMissingReason =
    "GNOME Shell does not give the focused window to other programs: install the Hourlark extension "
    "in Settings (Overview, Window capture), log out and in again, enable it with `gnome-extensions enable "
    "hourlark@tamblewick.com` and start Hourlark again";

struct ExtensionFile {
  std::string name;
  std::string text;
};

// metadata.json and extension.js for a shell of this major version.
std::vector<ExtensionFile> extension_files(int shell_major);

// The major version of the GNOME Shell on the session bus ("43.9" -> 43);
// none when no shell answers.
std::optional<int> running_shell_major();

// $XDG_DATA_HOME/gnome-shell/extensions/<uuid>, with $HOME/.local/share
// when XDG_DATA_HOME is unset.
std::optional<std::filesystem::path> extension_dir();

// Writes the files into `dir` (created 0755 when missing), each replaced
// atomically. The error is for the user.
[[nodiscard]] util::Result<void, std::string> install_extension(const std::filesystem::path& dir,
                                                                int shell_major);

}  // namespace platform::gnome
