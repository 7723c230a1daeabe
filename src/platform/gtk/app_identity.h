// Who the program is to the desktop: the program name and class that the
// window manager reads (WM_CLASS, which the desktop entry's StartupWMClass
// names; on Wayland the application id) and the default icon of every
// window (_NET_WM_ICON). Called once from the main thread: the name before
// GTK starts, the icon after.
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

namespace platform::gtk {

// Before gtk_init: both parts of WM_CLASS become `app_id`.
void set_program_identity(std::string_view app_id, std::string_view display_name);

// After gtk_init: windows take the themed icon `icon_name`. When the icon
// theme does not know it (a run from the build tree, an install outside the
// system's prefixes), the first of `icon_dirs` that holds
// hicolor/.../<icon_name> joins the theme's search path. Answers false when
// no icon was found.
bool set_default_icon(std::string_view icon_name, const std::vector<std::filesystem::path>& icon_dirs);

}  // namespace platform::gtk
