// A private connection to the session bus with a main context of its own:
// signals and calls to objects registered on it wait in that context until
// dispatch_pending() runs their handlers on the caller's thread, so a desktop
// source needs no thread of its own. Every method call is bounded by its
// time-out. Opened on any thread (start-up, on the main thread); afterwards
// used by one thread at a time (the capture thread).
#pragma once

#include <gio/gio.h>

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "util/result.h"

namespace platform::linux_desktop {

struct VariantUnref {
  void operator()(GVariant* v) const { g_variant_unref(v); }
};
using Variant = std::unique_ptr<GVariant, VariantUnref>;

// Whether a session bus already runs: without an address GLib would start
// one through dbus-launch.
bool session_bus_running();

class SessionBus {
 public:
  // None when no session bus runs or it does not accept us.
  static std::unique_ptr<SessionBus> open();
  ~SessionBus();
  SessionBus(const SessionBus&) = delete;
  SessionBus& operator=(const SessionBus&) = delete;

  GDBusConnection* connection() const { return connection_; }
  // This connection's unique name (":1.42").
  std::string unique_name() const;

  // Runs what `register_fn` registers (objects, signal subscriptions) with
  // this bus's context as the thread's default, so their handlers run in
  // dispatch_pending().
  template <class F>
  auto in_context(F&& register_fn) {
    g_main_context_push_thread_default(context_);
    struct Pop {
      GMainContext* c;
      ~Pop() { g_main_context_pop_thread_default(c); }
    } pop{context_};
    return register_fn();
  }

  // Runs the handlers of everything that has arrived; never waits.
  void dispatch_pending();

  // Calls `method` and waits at most `timeout_ms` for the reply, which must
  // have `reply_type` when given. Takes ownership of a floating `args`. The
  // error is GLib's message.
  [[nodiscard]] util::Result<Variant, std::string> call(const char* name, const char* path,
                                                        const char* interface, const char* method,
                                                        GVariant* args, const char* reply_type,
                                                        int timeout_ms);

  // The unique name that owns `name` now; none when nobody does or the bus
  // does not answer within `timeout_ms`.
  std::optional<std::string> name_owner(const char* name, int timeout_ms);

 private:
  SessionBus(GDBusConnection* connection, GMainContext* context);

  GDBusConnection* connection_;
  GMainContext* context_;
};

// Who owns a well-known name now (the shell, KWin), followed through the
// bus's NameOwnerChanged signals as dispatch_pending() runs them. A member of
// the object that owns the bus, declared after it so that it goes first.
class NameOwner {
 public:
  // Looks the owner up, waiting at most `timeout_ms`, and follows it from
  // then on; `changed` runs after every change. None when nobody owns the
  // name or the bus does not answer.
  static std::unique_ptr<NameOwner> watch(SessionBus& bus, const char* name, int timeout_ms,
                                          std::function<void()> changed);
  ~NameOwner();
  NameOwner(const NameOwner&) = delete;
  NameOwner& operator=(const NameOwner&) = delete;

  // The unique name of the owner's connection; empty while nobody owns it.
  const std::string& get() const { return owner_; }
  // Whether a message came from the owner: anyone on the bus may use any
  // interface's name.
  bool sent(const char* sender) const { return sender != nullptr && !owner_.empty() && owner_ == sender; }

 private:
  NameOwner(SessionBus& bus, std::string owner, std::function<void()> changed);
  static void on_owner_changed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                               GVariant* parameters, gpointer data);

  SessionBus& bus_;
  std::string owner_;
  std::function<void()> changed_;
  guint subscription_ = 0;
};

}  // namespace platform::linux_desktop
