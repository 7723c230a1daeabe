/*
 * Runs a callback before the machine sleeps by holding a logind delay inhibitor, which is a file
 * descriptor that counts as held while it is open. start connects to the system bus, takes the
 * inhibitor and then subscribes to PrepareForSleep. The signal's boolean drives the cycle: true
 * runs the callback and closes the descriptor, false asks for a new one.
 */
#include "platform/linux/logind_sleep.h"

#include <gio/gunixfdlist.h>
#include <unistd.h>

namespace platform::linux_session {

namespace {

constexpr const char* kLogind = "org.freedesktop.login1";
constexpr const char* kPath = "/org/freedesktop/login1";
constexpr const char* kManager = "org.freedesktop.login1.Manager";

// Takes over the error and frees it; a null error still gives a text.
std::string take_error(GError* error) {
  std::string text = error != nullptr ? error->message : "unknown error";
  if (error != nullptr) g_error_free(error);
  return text;
}

}  // namespace

SleepWatcher::SleepWatcher(GDBusConnection* bus, std::function<void()> before_sleep)
    : bus_(bus), before_sleep_(std::move(before_sleep)) {}

util::Result<std::unique_ptr<SleepWatcher>, std::string> SleepWatcher::start(
    std::function<void()> before_sleep) {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, &error);
  if (bus == nullptr) return std::unexpected(take_error(error));
  std::unique_ptr<SleepWatcher> watcher(new SleepWatcher(bus, std::move(before_sleep)));
  // On failure the watcher's destructor drops the bus reference, and subscription_ is still 0, so
  // nothing is unsubscribed.
  if (auto taken = watcher->take_inhibitor(); !taken) return std::unexpected(taken.error());
  // The raw pointer stays valid when the unique_ptr is moved to the caller, and the destructor
  // ends the subscription before the object goes.
  watcher->subscription_ = g_dbus_connection_signal_subscribe(bus, kLogind, kManager, "PrepareForSleep",
                                                              kPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                                              on_prepare_for_sleep, watcher.get(), nullptr);
  return watcher;
}

SleepWatcher::~SleepWatcher() {
  if (subscription_ != 0) g_dbus_connection_signal_unsubscribe(bus_, subscription_);
  release_inhibitor();
  g_object_unref(bus_);
}

util::Result<void, std::string> SleepWatcher::take_inhibitor() {
  GError* error = nullptr;
  GUnixFDList* fds = nullptr;
  GVariant* reply = g_dbus_connection_call_with_unix_fd_list_sync(
      bus_, kLogind, kPath, kManager, "Inhibit",
      g_variant_new("(ssss)", "sleep", "Hourlark", "Closing the open activity segment", "delay"),
      G_VARIANT_TYPE("(h)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &fds, nullptr, &error);
  if (reply == nullptr) return std::unexpected(take_error(error));
  gint32 index = -1;
  g_variant_get(reply, "(h)", &index);
  g_variant_unref(reply);
  // The reply carries an index into the descriptor list, not a descriptor. g_unix_fd_list_get
  // duplicates the entry, so inhibitor_fd_ owns its copy and outlives the list.
  inhibitor_fd_.reset(fds != nullptr ? g_unix_fd_list_get(fds, index, &error) : -1);
  if (fds != nullptr) g_object_unref(fds);
  if (!inhibitor_fd_) return std::unexpected(take_error(error));
  return {};
}

void SleepWatcher::release_inhibitor() { inhibitor_fd_.reset(); }

void SleepWatcher::on_prepare_for_sleep(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                        const gchar*, GVariant* parameters, gpointer data) {
  auto* self = static_cast<SleepWatcher*>(data);
  gboolean going_to_sleep = FALSE;
  g_variant_get(parameters, "(b)", &going_to_sleep);
  if (going_to_sleep) {
    // Work must be finished when the callback returns, because closing the descriptor lets logind
    // go on; anything the callback defers may run only after the resume.
    self->before_sleep_();
    self->release_inhibitor();
  } else {
    (void)self->take_inhibitor();
  }
}

}  // namespace platform::linux_session
