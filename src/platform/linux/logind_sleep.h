// Closing the books before the machine sleeps: logind's PrepareForSleep
// signal on the system bus, with a delay inhibitor held while awake so that
// the handler runs before the machine goes down; the inhibitor is released
// once the handler ran and taken again after each resume. Signals arrive on
// GLib's default main context (the main thread). Main thread only.
#pragma once

#include <gio/gio.h>

#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "util/fd.h"
#include "util/result.h"

namespace platform::linux_session {

class SleepWatcher {
 public:
  // Connects to the system bus and takes the first inhibitor; the error text
  // when there is no system bus or no logind.
  static util::Result<std::unique_ptr<SleepWatcher>, std::string> start(std::function<void()> before_sleep);
  ~SleepWatcher();
  SleepWatcher(const SleepWatcher&) = delete;
  SleepWatcher& operator=(const SleepWatcher&) = delete;

 private:
  SleepWatcher(GDBusConnection* bus, std::function<void()> before_sleep);
  static void on_prepare_for_sleep(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                   GVariant* parameters, gpointer data);
  util::Result<void, std::string> take_inhibitor();
  void release_inhibitor();

  GDBusConnection* bus_ = nullptr;
  guint subscription_ = 0;
  util::Fd inhibitor_fd_;
  std::function<void()> before_sleep_;
};

}  // namespace platform::linux_session
