#include "platform/linux/session_presence.h"

#include <gio/gio.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/linux/session_bus.h"

// Records are built with designated initializers naming only what is set.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace platform::linux_desktop {

namespace {

using Clock = std::chrono::steady_clock;

// One D-Bus peer that may be absent: asked only while it answers, and again
// a minute after it last failed.
struct Peer {
  std::optional<Clock::time_point> failed_at;
  bool worth_asking() const { return !failed_at || Clock::now() - *failed_at >= kRetryAfter; }
};

GVariant* call(GDBusConnection* bus, const char* name, const char* path, const char* iface,
               const char* method, GVariant* args, const char* reply_type) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      bus, name, path, iface, method, args, reply_type ? G_VARIANT_TYPE(reply_type) : nullptr,
      G_DBUS_CALL_FLAGS_NO_AUTO_START, kDbusTimeoutMs, nullptr, &error);
  if (error != nullptr) g_error_free(error);
  return reply;
}

std::optional<bool> bool_property(GDBusConnection* bus, const char* path, const char* property) {
  GVariant* reply = call(bus, "org.freedesktop.login1", path, "org.freedesktop.DBus.Properties", "Get",
                         g_variant_new("(ss)", "org.freedesktop.login1.Session", property), "(v)");
  if (reply == nullptr) return std::nullopt;
  GVariant* inner = nullptr;
  g_variant_get(reply, "(v)", &inner);
  std::optional<bool> value;
  if (g_variant_is_of_type(inner, G_VARIANT_TYPE_BOOLEAN)) value = g_variant_get_boolean(inner) != 0;
  g_variant_unref(inner);
  g_variant_unref(reply);
  return value;
}

}  // namespace

struct SessionPresence::Buses {
  GDBusConnection* system = nullptr;
  GDBusConnection* session = nullptr;
  std::string session_path;
  Peer logind;
  Peer screensaver;

  ~Buses() {
    if (system != nullptr) g_object_unref(system);
    if (session != nullptr) g_object_unref(session);
  }

  // The logind session of this process, else the caller's "auto" session.
  void find_session() {
    GVariant* reply =
        call(system, "org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
             "GetSessionByPID", g_variant_new("(u)", static_cast<guint32>(getpid())), "(o)");
    if (reply == nullptr) {
      session_path = "/org/freedesktop/login1/session/auto";
      return;
    }
    const char* path = nullptr;
    g_variant_get(reply, "(&o)", &path);
    session_path = path;
    g_variant_unref(reply);
  }

  std::optional<bool> logind_unavailable() {
    if (system == nullptr || !logind.worth_asking()) return std::nullopt;
    if (session_path.empty()) find_session();
    auto locked = bool_property(system, session_path.c_str(), "LockedHint");
    auto active = bool_property(system, session_path.c_str(), "Active");
    if (!locked && !active) {
      logind.failed_at = Clock::now();
      return std::nullopt;
    }
    logind.failed_at.reset();
    return locked.value_or(false) || !active.value_or(true);
  }

  std::optional<bool> screensaver_active() {
    if (session == nullptr || !screensaver.worth_asking()) return std::nullopt;
    GVariant* reply = call(session, "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                           "org.freedesktop.ScreenSaver", "GetActive", nullptr, "(b)");
    if (reply == nullptr) {
      screensaver.failed_at = Clock::now();
      return std::nullopt;
    }
    screensaver.failed_at.reset();
    gboolean active = FALSE;
    g_variant_get(reply, "(b)", &active);
    g_variant_unref(reply);
    return active != 0;
  }
};

SessionPresence::SessionPresence() : buses_(std::make_unique<Buses>()) {
  // Without a bus (a container, a test) the screen simply counts as visible.
  buses_->system = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, nullptr);
  if (session_bus_running()) buses_->session = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
}

SessionPresence::~SessionPresence() = default;

bool SessionPresence::screen_unavailable() {
  if (buses_->logind_unavailable().value_or(false)) return true;
  return buses_->screensaver_active().value_or(false);
}

CaptureSupport capture_support(bool display_answers) {
  const char* type = std::getenv("XDG_SESSION_TYPE");
  std::string session_type = type != nullptr && *type != '\0' ? type : "unknown";
  return CaptureSupport{.session_type = session_type, .display_answers = display_answers};
}

}  // namespace platform::linux_desktop
