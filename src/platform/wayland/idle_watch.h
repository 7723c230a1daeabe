// The user's idle time as a Wayland compositor tells it: a notification after
// `timeout` without input on the first seat, and another at the next input,
// through ext-idle-notify-v1 where the compositor offers it, else
// org_kde_kwin_idle (older wlroots, KWin). Between the two the idle time is
// the timeout plus the time since the notification; before it the user is
// counted active. Usable on its own over any DisplayConnection: create it
// before the connection's thread starts (it binds with a roundtrip); its
// listeners then run on that thread and idle_ms() may be read from any other.
// The owner stops the connection's thread before destroying the watch.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/wayland/display_connection.h"

struct wl_registry;
struct wl_seat;
struct ext_idle_notifier_v1;
struct ext_idle_notification_v1;
struct org_kde_kwin_idle;
struct org_kde_kwin_idle_timeout;

namespace platform::wayland {

// Short enough to stay below any idle threshold a user can set, long enough
// that typing causes no notifications.
inline constexpr std::chrono::milliseconds kIdleTimeout{5'000};

class IdleWatch {
 public:
  // Milliseconds of a monotonic clock; tests move their own.
  using Clock = std::function<std::int64_t()>;

  // None when the compositor offers neither protocol or no seat.
  static std::unique_ptr<IdleWatch> create(DisplayConnection& connection,
                                           std::chrono::milliseconds timeout = kIdleTimeout,
                                           Clock clock = nullptr);
  ~IdleWatch();
  IdleWatch(const IdleWatch&) = delete;
  IdleWatch& operator=(const IdleWatch&) = delete;

  // Milliseconds since the last input; 0 while the compositor counts the user
  // active. None once the connection is lost: nothing can be known then.
  std::optional<std::uint64_t> idle_ms() const;
  // Whether the compositor said the user is idle (tests wait for it).
  bool idle() const;
  // "ext-idle-notify-v1" or "org_kde_kwin_idle".
  const std::string& protocol() const { return protocol_; }

  struct Globals;
  // Listener entry points: the compositor's two events.
  void on_idled();
  void on_resumed();

 private:
  IdleWatch(DisplayConnection& connection, std::chrono::milliseconds timeout, Clock clock);

  DisplayConnection& connection_;
  const std::chrono::milliseconds timeout_;
  const Clock clock_;
  std::string protocol_;
  wl_seat* seat_ = nullptr;
  ext_idle_notifier_v1* notifier_ = nullptr;
  ext_idle_notification_v1* notification_ = nullptr;
  org_kde_kwin_idle* kde_idle_ = nullptr;
  org_kde_kwin_idle_timeout* kde_timeout_ = nullptr;

  mutable std::mutex mutex_;
  std::optional<std::int64_t> idle_since_;  // clock reading when input stopped
};

}  // namespace platform::wayland
