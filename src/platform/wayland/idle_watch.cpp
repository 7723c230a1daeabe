#include "platform/wayland/idle_watch.h"

#include <wayland-client.h>

#include <algorithm>
#include <cstring>

#include "ext-idle-notify-v1-client-protocol.h"
#include "kde-idle-client-protocol.h"

namespace platform::wayland {

namespace {

std::int64_t steady_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

struct IdleWatch::Globals {
  wl_seat* seat = nullptr;
  ext_idle_notifier_v1* notifier = nullptr;
  org_kde_kwin_idle* kde_idle = nullptr;

  static void global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                     std::uint32_t) {
    auto* g = static_cast<Globals*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && g->seat == nullptr) {
      g->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (std::strcmp(interface, ext_idle_notifier_v1_interface.name) == 0) {
      g->notifier = static_cast<ext_idle_notifier_v1*>(
          wl_registry_bind(registry, name, &ext_idle_notifier_v1_interface, 1));
    } else if (std::strcmp(interface, org_kde_kwin_idle_interface.name) == 0) {
      g->kde_idle =
          static_cast<org_kde_kwin_idle*>(wl_registry_bind(registry, name, &org_kde_kwin_idle_interface, 1));
    }
  }
  static void global_remove(void*, wl_registry*, std::uint32_t) {}
};

namespace {

const wl_registry_listener kIdleRegistryListener{.global = IdleWatch::Globals::global,
                                                 .global_remove = IdleWatch::Globals::global_remove};

const ext_idle_notification_v1_listener kNotificationListener{
    .idled = [](void* data, ext_idle_notification_v1*) { static_cast<IdleWatch*>(data)->on_idled(); },
    .resumed = [](void* data, ext_idle_notification_v1*) { static_cast<IdleWatch*>(data)->on_resumed(); },
};

const org_kde_kwin_idle_timeout_listener kKdeTimeoutListener{
    .idle = [](void* data, org_kde_kwin_idle_timeout*) { static_cast<IdleWatch*>(data)->on_idled(); },
    .resumed = [](void* data, org_kde_kwin_idle_timeout*) { static_cast<IdleWatch*>(data)->on_resumed(); },
};

}  // namespace

std::unique_ptr<IdleWatch> IdleWatch::create(DisplayConnection& connection, std::chrono::milliseconds timeout,
                                             Clock clock) {
  Globals g;
  wl_registry* registry = wl_display_get_registry(connection.display());
  if (registry == nullptr) return nullptr;
  wl_registry_add_listener(registry, &kIdleRegistryListener, &g);
  const bool answered = connection.roundtrip();
  wl_registry_destroy(registry);
  std::unique_ptr<IdleWatch> watch(new IdleWatch(connection, timeout, clock ? std::move(clock) : steady_ms));
  // Bound objects belong to the watch from here, so a failure frees them.
  watch->seat_ = g.seat;
  watch->notifier_ = g.notifier;
  watch->kde_idle_ = g.kde_idle;
  if (!answered || g.seat == nullptr || (g.notifier == nullptr && g.kde_idle == nullptr)) return nullptr;
  const auto ms = static_cast<std::uint32_t>(timeout.count());
  if (g.notifier != nullptr) {
    watch->protocol_ = "ext-idle-notify-v1";
    watch->notification_ = ext_idle_notifier_v1_get_idle_notification(g.notifier, ms, g.seat);
    ext_idle_notification_v1_add_listener(watch->notification_, &kNotificationListener, watch.get());
  } else {
    watch->protocol_ = "org_kde_kwin_idle";
    watch->kde_timeout_ = org_kde_kwin_idle_get_idle_timeout(g.kde_idle, g.seat, ms);
    org_kde_kwin_idle_timeout_add_listener(watch->kde_timeout_, &kKdeTimeoutListener, watch.get());
  }
  if (!connection.roundtrip()) return nullptr;
  return watch;
}

IdleWatch::IdleWatch(DisplayConnection& connection, std::chrono::milliseconds timeout, Clock clock)
    : connection_(connection), timeout_(timeout), clock_(std::move(clock)) {}

IdleWatch::~IdleWatch() {
  if (notification_ != nullptr) ext_idle_notification_v1_destroy(notification_);
  if (notifier_ != nullptr) ext_idle_notifier_v1_destroy(notifier_);
  if (kde_timeout_ != nullptr) org_kde_kwin_idle_timeout_release(kde_timeout_);
  if (kde_idle_ != nullptr) org_kde_kwin_idle_destroy(kde_idle_);
  if (seat_ != nullptr) wl_seat_destroy(seat_);
}

void IdleWatch::on_idled() {
  std::lock_guard lock(mutex_);
  // The compositor speaks once the timeout has passed without input.
  idle_since_ = clock_() - timeout_.count();
}

void IdleWatch::on_resumed() {
  std::lock_guard lock(mutex_);
  idle_since_.reset();
}

std::optional<std::uint64_t> IdleWatch::idle_ms() const {
  if (connection_.lost()) return std::nullopt;
  std::lock_guard lock(mutex_);
  if (!idle_since_) return 0;
  return static_cast<std::uint64_t>(std::max<std::int64_t>(clock_() - *idle_since_, 0));
}

bool IdleWatch::idle() const {
  std::lock_guard lock(mutex_);
  return idle_since_.has_value();
}

}  // namespace platform::wayland
