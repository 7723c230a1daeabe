#include "platform/linux/session_bus.h"

#include <unistd.h>

#include <cstdlib>

namespace platform::linux_desktop {

bool session_bus_running() {
  if (std::getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  return runtime != nullptr && access((std::string(runtime) + "/bus").c_str(), F_OK) == 0;
}

std::unique_ptr<SessionBus> SessionBus::open() {
  if (!session_bus_running()) return nullptr;
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (address == nullptr) return nullptr;
  // A connection of our own: its handlers run in our context, and closing it
  // takes nothing from the rest of the program.
  GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
      address,
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr);
  g_free(address);
  if (connection == nullptr) return nullptr;
  g_dbus_connection_set_exit_on_close(connection, FALSE);
  return std::unique_ptr<SessionBus>(new SessionBus(connection, g_main_context_new()));
}

SessionBus::SessionBus(GDBusConnection* connection, GMainContext* context)
    : connection_(connection), context_(context) {}

SessionBus::~SessionBus() {
  g_dbus_connection_close_sync(connection_, nullptr, nullptr);
  g_object_unref(connection_);
  // Handlers still queued hold references to what they were registered with:
  // let them run out before the context goes.
  dispatch_pending();
  g_main_context_unref(context_);
}

std::string SessionBus::unique_name() const {
  const char* name = g_dbus_connection_get_unique_name(connection_);
  return name != nullptr ? name : "";
}

void SessionBus::dispatch_pending() {
  while (g_main_context_iteration(context_, FALSE)) {
  }
}

util::Result<Variant, std::string> SessionBus::call(const char* name, const char* path, const char* interface,
                                                    const char* method, GVariant* args,
                                                    const char* reply_type, int timeout_ms) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(connection_, name, path, interface, method, args,
                                                reply_type != nullptr ? G_VARIANT_TYPE(reply_type) : nullptr,
                                                G_DBUS_CALL_FLAGS_NO_AUTO_START, timeout_ms, nullptr, &error);
  if (reply == nullptr) {
    std::string text = error != nullptr ? error->message : "no reply";
    if (error != nullptr) g_error_free(error);
    return std::unexpected(std::move(text));
  }
  return Variant(reply);
}

std::optional<std::string> SessionBus::name_owner(const char* name, int timeout_ms) {
  auto reply = call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetNameOwner",
                    g_variant_new("(s)", name), "(s)", timeout_ms);
  if (!reply) return std::nullopt;
  const char* owner = nullptr;
  g_variant_get(reply->get(), "(&s)", &owner);
  return std::string(owner);
}

std::unique_ptr<NameOwner> NameOwner::watch(SessionBus& bus, const char* name, int timeout_ms,
                                            std::function<void()> changed) {
  auto owner = bus.name_owner(name, timeout_ms);
  if (!owner) return nullptr;
  std::unique_ptr<NameOwner> w(new NameOwner(bus, std::move(*owner), std::move(changed)));
  NameOwner* raw = w.get();
  bus.in_context([&] {
    raw->subscription_ = g_dbus_connection_signal_subscribe(
        bus.connection(), "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged",
        "/org/freedesktop/DBus", name, G_DBUS_SIGNAL_FLAGS_NONE, &NameOwner::on_owner_changed, raw, nullptr);
  });
  return w;
}

NameOwner::NameOwner(SessionBus& bus, std::string owner, std::function<void()> changed)
    : bus_(bus), owner_(std::move(owner)), changed_(std::move(changed)) {}

NameOwner::~NameOwner() {
  if (subscription_ != 0) g_dbus_connection_signal_unsubscribe(bus_.connection(), subscription_);
}

void NameOwner::on_owner_changed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                 GVariant* parameters, gpointer data) {
  auto* self = static_cast<NameOwner*>(data);
  const char* name = nullptr;
  const char* old_owner = nullptr;
  const char* new_owner = nullptr;
  g_variant_get(parameters, "(&s&s&s)", &name, &old_owner, &new_owner);
  if (self->owner_ == new_owner) return;
  self->owner_ = new_owner;
  if (self->changed_) self->changed_();
}

}  // namespace platform::linux_desktop
