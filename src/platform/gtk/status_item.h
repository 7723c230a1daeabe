// The status item ("hourlark") in the desktop's status area, through Ayatana
// AppIndicator: its icon (running or idle), its title (the tooltip text) and
// its menu. Exists from construction until destruction. Main thread only.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>

typedef struct _AppIndicator AppIndicator;

namespace platform::gtk {

class StatusItem {
 public:
  // `on_show` and `on_quit` back the menu's first and last items.
  StatusItem(bool running, const std::string& title, std::function<void()> on_show,
             std::function<void()> on_quit);
  ~StatusItem();
  StatusItem(const StatusItem&) = delete;
  StatusItem& operator=(const StatusItem&) = delete;

  void update(bool running, const std::string& title);
  // The menu, for the items that the tracking runtime adds.
  GtkMenu* menu() const { return menu_; }

 private:
  AppIndicator* indicator_ = nullptr;
  GtkMenu* menu_ = nullptr;
  std::function<void()> on_show_;
  std::function<void()> on_quit_;
};

}  // namespace platform::gtk
