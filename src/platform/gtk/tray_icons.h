// The status item's two pictures, idle and running: 44 x 44 drawings
// compiled into the program and written as SVG files into a folder of the
// user's runtime directory, because the indicator hands the desktop's status
// area an icon folder and a name, never pixels. Symbolic icons: the status
// area recolours them to its own text colour, as a template image would be.
// Any thread; writes only files of its own.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "util/result.h"

namespace platform::gtk {

inline constexpr std::string_view kTrayIconIdle = "hourlark-tray-idle-symbolic";
inline constexpr std::string_view kTrayIconRunning = "hourlark-tray-running-symbolic";

// `dir`: the folder for the files (created with mode 0700 when missing).
// Writes both files, each replaced whole, and answers the folder, or the
// reason it could not.
util::Result<std::filesystem::path, std::string> install_tray_icons(const std::filesystem::path& dir);

// The folder the program uses: "{runtime dir}/{app id}/icons".
std::filesystem::path tray_icon_dir(std::string_view app_id);

}  // namespace platform::gtk
