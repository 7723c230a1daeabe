// The status item ("hourlark") in the desktop's status area, through Ayatana
// AppIndicator: its icon (running or idle, drawn from image files in a
// folder of ours), its title (the tooltip text, which the indicator shows as
// its title) and its menu, exported over D-Bus by the indicator. The
// indicator reports no clicks on the icon: a middle click runs the first
// menu item. Exists from construction until destruction. Main thread only.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

typedef struct _AppIndicator AppIndicator;

namespace platform::gtk {

struct MenuEntry {
  std::string id;  // empty for a separator
  std::string text;
  bool enabled = true;
};

struct StatusItemLook {
  std::string icon_dir;  // the folder holding the icon files
  std::string icon;      // the icon's file name without its extension
  std::string title;
  std::vector<MenuEntry> menu;
};

class StatusItem {
 public:
  // `on_choice` gets the id of the menu item the user chose.
  StatusItem(const StatusItemLook& look, std::function<void(const std::string& id)> on_choice);
  ~StatusItem();
  StatusItem(const StatusItem&) = delete;
  StatusItem& operator=(const StatusItem&) = delete;

  // Replaces the icon, the title and the menu's items.
  void update(const StatusItemLook& look);

 private:
  void fill_menu(const std::vector<MenuEntry>& entries);

  AppIndicator* indicator_ = nullptr;
  GtkMenu* menu_ = nullptr;
  friend struct MenuChoice;
  std::function<void(const std::string&)> on_choice_;
};

}  // namespace platform::gtk
