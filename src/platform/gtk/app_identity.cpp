/*
 * Registers the program's name and class with GLib and GDK, then chooses the default icon name for
 * its windows. set_default_icon asks the icon theme first and extends its search path only when
 * the icon is unknown there, so an icon the theme already has wins over `icon_dirs`.
 */
#include "platform/gtk/app_identity.h"

#include <gtk/gtk.h>

#include <string>
#include <system_error>
#include "platform/gtk/main_thread.h"

namespace platform::gtk {

void set_program_identity(std::string_view app_id, std::string_view display_name) {
  const std::string id(app_id);
  g_set_prgname(id.c_str());
  gdk_set_program_class(id.c_str());
  g_set_application_name(std::string(display_name).c_str());
}

bool set_default_icon(std::string_view icon_name, const std::vector<std::filesystem::path>& icon_dirs) {
  assert_main_thread();
  const std::string name(icon_name);
  GtkIconTheme* theme = gtk_icon_theme_get_default();
  if (theme == nullptr) return false;
  if (!gtk_icon_theme_has_icon(theme, name.c_str())) {
    for (const auto& dir : icon_dirs) {
      std::error_code ec;
      const auto svg = dir / "hicolor" / "scalable" / "apps" / (name + ".svg");
      const auto png = dir / "hicolor" / "256x256" / "apps" / (name + ".png");
      // With `ec`, a folder that cannot be read counts as one without the icon instead of
      // throwing.
      if (!std::filesystem::exists(svg, ec) && !std::filesystem::exists(png, ec)) continue;
      gtk_icon_theme_append_search_path(theme, dir.c_str());
      break;
    }
    // A file on disk does not prove that the theme will offer it, so the theme is asked again.
    if (!gtk_icon_theme_has_icon(theme, name.c_str())) return false;
  }
  gtk_window_set_default_icon_name(name.c_str());
  return true;
}

}  // namespace platform::gtk
