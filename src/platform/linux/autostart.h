// Launch at login through an XDG autostart entry: the desktop file
// `<config home>/autostart/<app id>.desktop` that starts the program with
// "--background" when the user logs in. Reads the environment and the file
// system; any thread that does not change the environment.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.h"

namespace platform::autostart {

// `XDG_CONFIG_HOME` when set to an absolute path, else `HOME`/.config; then
// "autostart/<app_id>.desktop". None without a home directory.
std::optional<std::filesystem::path> entry_path(std::string_view app_id);

// One argument of an Exec line, quoted by the Desktop Entry rules when it
// holds a reserved character, with "%" doubled and the string escapes of the
// value applied. Fails for text that is not UTF-8.
util::Result<std::string, std::string> exec_argument(std::string_view argument);

// The whole desktop entry that starts `executable` with "--background".
util::Result<std::string, std::string> desktop_entry(const std::filesystem::path& executable);

// "enabled" when the entry exists and the session would start it (not
// hidden, not switched off, readable), else "disabled".
std::string status(std::string_view app_id);

// Writes the entry (through a temporary file and a rename) or removes it;
// nothing when the status already is the one asked for. Answers the status
// afterwards, or the system's error text.
util::Result<std::string, std::string> set_enabled(std::string_view app_id, bool enabled,
                                                   const std::filesystem::path& executable);

}  // namespace platform::autostart
