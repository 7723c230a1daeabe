#include "platform/gnome/gnome_desktop.h"

#include <string_view>

#include "platform/gnome/extension_install.h"
#include "platform/linux/session_bus.h"
#include "platform/linux/window_report.h"

namespace platform::gnome {

namespace {

constexpr const char* kShellName = "org.gnome.Shell";
constexpr const char* kFocusPath = "/com/tamblewick/hourlark/Focus";
constexpr const char* kFocusInterface = "com.tamblewick.hourlark.Focus";

linux_desktop::WindowReport report_of(GVariant* facts) {
  const char* title = nullptr;
  const char* wm_class = nullptr;
  const char* app_id = nullptr;
  gint32 pid = -1;
  gboolean fullscreen = FALSE;
  g_variant_get(facts, "(&s&s&sib)", &title, &wm_class, &app_id, &pid, &fullscreen);
  return linux_desktop::WindowReport{
      .title = title,
      .app_id = app_id,
      .wm_class = wm_class,
      .pid = pid > 0 ? std::optional<long>(pid) : std::nullopt,
      .fullscreen = fullscreen != FALSE,
  };
}

}  // namespace

struct GnomeDesktop::Peer {
  std::unique_ptr<linux_desktop::SessionBus> bus;
  Clock clock;
  std::unique_ptr<linux_desktop::NameOwner> shell;  // the connection of org.gnome.Shell
  guint focus_watch = 0;
  // The extension's latest word: set once it answered, the window none when
  // nothing has the focus.
  bool extension_answers = false;
  std::optional<linux_desktop::WindowReport> window;
  std::optional<std::chrono::steady_clock::time_point> asked_at;
  // The screen saver's state from its change signal, asked once after each
  // (re)start of the shell: asking every tick doubled the loop's cost.
  guint lock_watch = 0;
  std::optional<bool> locked;

  ~Peer() {
    if (focus_watch != 0) g_dbus_connection_signal_unsubscribe(bus->connection(), focus_watch);
    if (lock_watch != 0) g_dbus_connection_signal_unsubscribe(bus->connection(), lock_watch);
  }

  void take(const linux_desktop::WindowReport& report) {
    extension_answers = true;
    const bool nothing = report.title.empty() && report.app_id.empty() && report.wm_class.empty();
    window = nothing ? std::nullopt : std::optional(report);
  }

  // Asks the extension for the focused window: at start, after the shell
  // restarted, and every kExtensionRetry while it does not answer.
  void ask_if_due() {
    if (extension_answers || shell->get().empty()) return;
    const auto now = clock();
    if (asked_at && now - *asked_at < kExtensionRetry) return;
    asked_at = now;
    auto reply =
        bus->call(kShellName, kFocusPath, kFocusInterface, "GetFocus", nullptr, "(sssib)", kCallTimeoutMs);
    if (reply) take(report_of(reply->get()));
  }

  static void on_focus_changed(GDBusConnection*, const gchar* sender, const gchar*, const gchar*,
                               const gchar*, GVariant* parameters, gpointer data) {
    auto* peer = static_cast<Peer*>(data);
    // Anyone may send a signal with our interface's name; only the shell's
    // connection speaks for the extension.
    if (!peer->shell->sent(sender)) return;
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sssib)"))) return;
    peer->take(report_of(parameters));
  }

  static void on_lock_changed(GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar*,
                              GVariant* parameters, gpointer data) {
    auto* peer = static_cast<Peer*>(data);
    if (!peer->shell->sent(sender)) return;
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) return;
    gboolean active = FALSE;
    g_variant_get(parameters, "(b)", &active);
    peer->locked = active != FALSE;
  }

  bool screen_saver_active() {
    if (!locked) {
      // Asked by name: the bus hands the call to the shell's connection only.
      auto reply = bus->call("org.gnome.ScreenSaver", "/org/gnome/ScreenSaver", "org.gnome.ScreenSaver",
                             "GetActive", nullptr, "(b)", kCallTimeoutMs);
      if (!reply) return false;
      gboolean active = FALSE;
      g_variant_get(reply->get(), "(b)", &active);
      locked = active != FALSE;
    }
    return *locked;
  }

  // The shell restarted or went away: its extension and its screen saver
  // went with it.
  void on_shell_changed() {
    extension_answers = false;
    window.reset();
    asked_at.reset();
    locked.reset();
  }
};

std::unique_ptr<GnomeDesktop> GnomeDesktop::open(Clock clock) {
  auto peer = std::make_unique<Peer>();
  peer->clock = std::move(clock);
  peer->bus = linux_desktop::SessionBus::open();
  if (!peer->bus) return nullptr;
  Peer* raw = peer.get();
  peer->shell = linux_desktop::NameOwner::watch(*peer->bus, kShellName, kCallTimeoutMs,
                                                [raw] { raw->on_shell_changed(); });
  if (!peer->shell) return nullptr;
  peer->bus->in_context([&] {
    raw->focus_watch = g_dbus_connection_signal_subscribe(
        raw->bus->connection(), kShellName, kFocusInterface, "FocusChanged", kFocusPath, nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, &Peer::on_focus_changed, raw, nullptr);
    raw->lock_watch = g_dbus_connection_signal_subscribe(
        raw->bus->connection(), "org.gnome.ScreenSaver", "org.gnome.ScreenSaver", "ActiveChanged",
        "/org/gnome/ScreenSaver", nullptr, G_DBUS_SIGNAL_FLAGS_NONE, &Peer::on_lock_changed, raw, nullptr);
  });
  peer->ask_if_due();
  return std::unique_ptr<GnomeDesktop>(new GnomeDesktop(std::move(peer)));
}

GnomeDesktop::GnomeDesktop(std::unique_ptr<Peer> peer) : peer_(std::move(peer)) {}

GnomeDesktop::~GnomeDesktop() = default;

std::optional<activity::CaptureSample> GnomeDesktop::foreground() {
  peer_->bus->dispatch_pending();
  peer_->ask_if_due();
  if (!peer_->window) return std::nullopt;
  return linux_desktop::sample_of(*peer_->window, names_);
}

std::optional<std::uint64_t> GnomeDesktop::idle_ms() {
  auto reply =
      peer_->bus->call("org.gnome.Mutter.IdleMonitor", "/org/gnome/Mutter/IdleMonitor/Core",
                       "org.gnome.Mutter.IdleMonitor", "GetIdletime", nullptr, "(t)", kCallTimeoutMs);
  if (!reply) return std::nullopt;
  guint64 ms = 0;
  g_variant_get(reply->get(), "(t)", &ms);
  return ms;
}

bool GnomeDesktop::screen_unavailable() {
  if (presence_.screen_unavailable()) return true;
  peer_->bus->dispatch_pending();
  return peer_->screen_saver_active();
}

std::optional<std::string> GnomeDesktop::unavailable_reason() const {
  if (peer_->extension_answers) return std::nullopt;
  return std::string(kExtensionMissingReason);
}

}  // namespace platform::gnome
