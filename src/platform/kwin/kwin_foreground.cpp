#include "platform/kwin/kwin_foreground.h"

#include <fmt/format.h>
#include <glib/gstdio.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "util/files.h"

namespace platform::kwin {

extern const std::string_view kForegroundScript;  // foreground_script.js, generated

namespace {

constexpr const char* kKWinName = "org.kde.KWin";
constexpr const char* kScriptingPath = "/Scripting";
constexpr const char* kScriptingInterface = "org.kde.kwin.Scripting";

// What the script calls; the pid travels as text because the two scripting
// engines turn a script's numbers into different D-Bus types.
constexpr const char* kIntrospection = R"(<node>
  <interface name="com.tamblewick.hourlark.KWinForeground">
    <method name="Report">
      <arg direction="in" type="s" name="caption"/>
      <arg direction="in" type="s" name="resourceClass"/>
      <arg direction="in" type="s" name="desktopFileName"/>
      <arg direction="in" type="s" name="pid"/>
      <arg direction="in" type="b" name="fullScreen"/>
    </method>
  </interface>
</node>)";

std::optional<long> parse_pid(const char* text) {
  char* end = nullptr;
  const long pid = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || pid <= 0) return std::nullopt;
  return pid;
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

}  // namespace

std::string script_text(const std::string& bus_name) {
  std::string text(kForegroundScript);
  replace_all(text, "@BUS@", bus_name);
  replace_all(text, "@PATH@", kObjectPath);
  return text;
}

struct KWinForeground::Peer {
  std::unique_ptr<linux_desktop::SessionBus> bus;
  std::unique_ptr<linux_desktop::NameOwner> kwin;  // the connection of org.kde.KWin
  guint registration = 0;
  bool reload_needed = false;
  std::optional<linux_desktop::WindowReport> latest;
  std::filesystem::path script_dir;

  ~Peer() {
    if (registration != 0) g_dbus_connection_unregister_object(bus->connection(), registration);
    unload();
    if (!script_dir.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(script_dir, ec);
    }
  }

  util::Result<linux_desktop::Variant, std::string> scripting(const char* method, GVariant* args,
                                                              const char* reply_type) {
    return bus->call(kKWinName, kScriptingPath, kScriptingInterface, method, args, reply_type,
                     kCallTimeoutMs);
  }

  void unload() {
    if (!kwin || kwin->get().empty()) return;
    (void)scripting("unloadScript", g_variant_new("(s)", kScriptName), "(b)");
  }

  // Writes the script into a private folder and has KWin load and run it;
  // a copy left loaded by an earlier run that ended abruptly goes first.
  util::Result<void, std::string> load() {
    const std::string own_name = bus->unique_name();
    if (!g_dbus_is_unique_name(own_name.c_str())) return std::unexpected("no name on the session bus");
    if (auto loaded = scripting("isScriptLoaded", g_variant_new("(s)", kScriptName), "(b)"); !loaded) {
      return std::unexpected(fmt::format("KWin's scripting interface does not answer: {}", loaded.error()));
    } else {
      gboolean yes = FALSE;
      g_variant_get(loaded->get(), "(b)", &yes);
      if (yes) unload();
    }
    if (script_dir.empty()) {
      gchar* dir = g_dir_make_tmp("hourlark-kwin-XXXXXX", nullptr);
      if (dir == nullptr) return std::unexpected("no private folder for the KWin script");
      script_dir = dir;
      g_free(dir);
    }
    const auto path = script_dir / "foreground.js";
    std::error_code ec;
    std::filesystem::remove(path, ec);
    if (!util::write_new_file(path, script_text(own_name))) {
      return std::unexpected("the KWin script could not be written");
    }
    auto id = scripting("loadScript", g_variant_new("(ss)", path.c_str(), kScriptName), "(i)");
    if (!id) return std::unexpected(fmt::format("KWin did not load the window script: {}", id.error()));
    gint32 script_id = -1;
    g_variant_get(id->get(), "(i)", &script_id);
    if (script_id < 0) return std::unexpected("KWin refused the window script");
    if (auto started = scripting("start", nullptr, nullptr); !started) {
      return std::unexpected(fmt::format("KWin did not start the window script: {}", started.error()));
    }
    return {};
  }

  static void on_method(GDBusConnection*, const gchar* sender, const gchar*, const gchar*,
                        const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                        gpointer data) {
    auto* peer = static_cast<Peer*>(data);
    // Anyone on the session bus can call us; only KWin's word counts.
    if (!peer->kwin->sent(sender)) {
      g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.AccessDenied",
                                                 "only KWin reports the window in front");
      return;
    }
    if (std::string_view(method) != "Report") {
      g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownMethod",
                                                 "unknown method");
      return;
    }
    const char* caption = nullptr;
    const char* resource_class = nullptr;
    const char* desktop_file = nullptr;
    const char* pid = nullptr;
    gboolean fullscreen = FALSE;
    g_variant_get(parameters, "(&s&s&s&sb)", &caption, &resource_class, &desktop_file, &pid, &fullscreen);
    peer->latest = linux_desktop::WindowReport{
        .title = caption,
        .app_id = desktop_file,
        .wm_class = resource_class,
        .pid = parse_pid(pid),
        .fullscreen = fullscreen != FALSE,
    };
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }

  // KWin restarted or went away: its script went with it.
  void on_kwin_changed() {
    latest.reset();
    reload_needed = !kwin->get().empty();
  }
};

util::Result<std::unique_ptr<KWinForeground>, std::string> KWinForeground::open() {
  auto peer = std::make_unique<Peer>();
  peer->bus = linux_desktop::SessionBus::open();
  if (!peer->bus) return std::unexpected("no session bus to reach KWin");
  Peer* raw = peer.get();
  peer->kwin = linux_desktop::NameOwner::watch(*peer->bus, kKWinName, kCallTimeoutMs,
                                               [raw] { raw->on_kwin_changed(); });
  if (!peer->kwin) return std::unexpected("KWin does not answer on the session bus");

  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  static const GDBusInterfaceVTable vtable = {&Peer::on_method, nullptr, nullptr, {}};
  peer->bus->in_context([&] {
    raw->registration = g_dbus_connection_register_object(
        raw->bus->connection(), kObjectPath, node->interfaces[0], &vtable, raw, nullptr, nullptr);
  });
  g_dbus_node_info_unref(node);
  if (peer->registration == 0) return std::unexpected("the KWin report object could not be registered");
  if (auto loaded = peer->load(); !loaded) return std::unexpected(loaded.error());
  return std::unique_ptr<KWinForeground>(new KWinForeground(std::move(peer)));
}

KWinForeground::KWinForeground(std::unique_ptr<Peer> peer) : peer_(std::move(peer)) {}

KWinForeground::~KWinForeground() = default;

std::optional<activity::CaptureSample> KWinForeground::foreground() {
  peer_->bus->dispatch_pending();
  if (peer_->reload_needed) {
    peer_->reload_needed = false;
    // A KWin that refuses now may accept after its next restart.
    (void)peer_->load();
  }
  if (!peer_->latest) return std::nullopt;
  return linux_desktop::sample_of(*peer_->latest, names_);
}

}  // namespace platform::kwin
