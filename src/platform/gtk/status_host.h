// Whether the desktop shows status items at all: a StatusNotifier host
// (a panel's status area) registered with org.kde.StatusNotifierWatcher on
// the session bus. Stock GNOME has none, and there a status item is never
// seen, so hiding the main window would lose the program. Watches the
// watcher's name, its IsStatusNotifierHostRegistered property and its host
// signals. Main thread only: built, read and destroyed there, and the change
// callback runs from the GLib main loop.
#pragma once

#include <gio/gio.h>

#include <functional>

namespace platform::gtk {

class StatusHostWatch {
 public:
  // `changed` runs whenever the answer of host_present() changes.
  explicit StatusHostWatch(std::function<void(bool)> changed);
  ~StatusHostWatch();
  StatusHostWatch(const StatusHostWatch&) = delete;
  StatusHostWatch& operator=(const StatusHostWatch&) = delete;

  // False until a watcher on the bus says a host is registered.
  bool host_present() const { return present_; }

  struct Events;

 private:
  void set_present(bool present);
  void ask(GDBusConnection* bus, const char* owner);

  std::function<void(bool)> changed_;
  bool present_ = false;
  guint name_watch_ = 0;
  guint host_signal_ = 0;
  GDBusConnection* bus_ = nullptr;
  GCancellable* cancel_ = nullptr;
};

}  // namespace platform::gtk
