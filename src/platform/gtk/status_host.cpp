/*
 * Tracks over D-Bus whether a status area is there and reports each change. The name watch leads
 * to appeared(), which subscribes to the watcher's signals and asks for the current state; answers
 * and signals all end in set_present(), which filters out repeats. The callbacks carry a raw
 * pointer to the object, so the destructor has to cut every one of them off.
 */
#include "platform/gtk/status_host.h"

namespace platform::gtk {

namespace {

constexpr const char* kWatcher = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";

}  // namespace

// Static functions fit GLib's C callback types, and as a nested type they may reach the private
// members.
struct StatusHostWatch::Events {
  static void appeared(GDBusConnection* bus, const gchar*, const gchar* owner, gpointer data) {
    auto* self = static_cast<StatusHostWatch*>(data);
    // appeared() runs again whenever the watcher restarts; the null test keeps it to one
    // subscription, while the question below is put to each new owner.
    if (self->bus_ == nullptr) {
      self->bus_ = G_DBUS_CONNECTION(g_object_ref(bus));
      // Hosts come and go while the watcher stays: a panel restarts, an
      // extension is switched on. Any host signal means "ask again".
      self->host_signal_ =
          g_dbus_connection_signal_subscribe(bus, nullptr, kWatcher, nullptr, kWatcherPath, nullptr,
                                             G_DBUS_SIGNAL_FLAGS_NONE, signal, self, nullptr);
    }
    self->ask(bus, owner);
  }
  // Without a watcher there is no one to vouch for a host, so the answer falls back to false.
  static void vanished(GDBusConnection*, const gchar*, gpointer data) {
    static_cast<StatusHostWatch*>(data)->set_present(false);
  }
  static void signal(GDBusConnection* bus, const gchar* sender, const gchar*, const gchar*, const gchar* name,
                     GVariant*, gpointer data) {
    auto* self = static_cast<StatusHostWatch*>(data);
    // One registration is proof enough of a host. After one leaves, another may remain, so that
    // case asks the watcher instead of assuming false.
    if (g_str_equal(name, "StatusNotifierHostRegistered")) return self->set_present(true);
    if (g_str_equal(name, "StatusNotifierHostUnregistered") || g_str_equal(name, "PropertiesChanged"))
      self->ask(bus, sender);
  }
  static void answered(GObject* source, GAsyncResult* result, gpointer data) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    // Any failure other than cancellation, a timeout for instance, counts as no host.
    if (reply == nullptr) {
      // A cancelled call belongs to a watch that is gone: touch nothing.
      const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
      g_error_free(error);
      if (!cancelled) static_cast<StatusHostWatch*>(data)->set_present(false);
      return;
    }
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    // The "(v)" reply type fixes only the outer shape, so the type inside the variant is checked
    // before it is read as a boolean.
    const bool present = g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value);
    g_variant_unref(value);
    g_variant_unref(reply);
    static_cast<StatusHostWatch*>(data)->set_present(present);
  }
};

StatusHostWatch::StatusHostWatch(std::function<void(bool)> changed)
    : changed_(std::move(changed)), cancel_(g_cancellable_new()) {
  name_watch_ = g_bus_watch_name(G_BUS_TYPE_SESSION, kWatcher, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                 Events::appeared, Events::vanished, this, nullptr);
}

StatusHostWatch::~StatusHostWatch() {
  // A pending call still completes later, but as cancelled, and answered() then leaves the dead
  // object alone.
  g_cancellable_cancel(cancel_);
  g_bus_unwatch_name(name_watch_);
  if (bus_ != nullptr) {
    g_dbus_connection_signal_unsubscribe(bus_, host_signal_);
    g_object_unref(bus_);
  }
  g_object_unref(cancel_);
}

// The call does not block: the reply reaches answered() from the main loop. Addressing the owner's
// unique name ties the question to that particular watcher process.
void StatusHostWatch::ask(GDBusConnection* bus, const char* owner) {
  g_dbus_connection_call(bus, owner, kWatcherPath, "org.freedesktop.DBus.Properties", "Get",
                         g_variant_new("(ss)", kWatcher, "IsStatusNotifierHostRegistered"),
                         G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, -1, cancel_, Events::answered, this);
}

// The state starts as false, so a first answer of false runs no callback. `present_` is stored
// before the callback, which may therefore read host_present() and see the new value.
void StatusHostWatch::set_present(bool present) {
  if (present == present_) return;
  present_ = present;
  if (changed_) changed_(present);
}

}  // namespace platform::gtk
