#include "platform/x11/x11_desktop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/scrnsaver.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "util/unicode.h"

// Records are built with designated initializers naming only what is set.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace platform::x11 {

namespace {

// Xlib's error handlers are process-wide. Ours keep errors on our own
// connections quiet (a window may vanish between two queries) and hand every
// other display's errors to the handler that was installed before (GDK's).
std::mutex g_displays_mutex;
std::vector<Display*> g_displays;
XErrorHandler g_previous_handler = nullptr;

bool is_ours(Display* d) {
  std::lock_guard lock(g_displays_mutex);
  for (Display* mine : g_displays) {
    if (mine == d) return true;
  }
  return false;
}

int on_x_error(Display* d, XErrorEvent* e) {
  if (is_ours(d) || g_previous_handler == nullptr) return 0;
  return g_previous_handler(d, e);
}

void install_error_handler(Display* d) {
  std::lock_guard lock(g_displays_mutex);
  static std::once_flag once;
  std::call_once(once, [] { g_previous_handler = XSetErrorHandler(on_x_error); });
  g_displays.push_back(d);
}

void forget_display(Display* d) {
  std::lock_guard lock(g_displays_mutex);
  std::erase(g_displays, d);
}

std::string latin1_to_utf8(const unsigned char* bytes, unsigned long n) {
  std::string out;
  for (unsigned long i = 0; i < n; ++i) {
    const unsigned char c = bytes[i];
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

}  // namespace

struct X11Desktop::Connection {
  Display* display = nullptr;
  Window root = 0;
  Atom net_active_window = 0;
  Atom net_wm_pid = 0;
  Atom net_wm_name = 0;
  Atom utf8_string = 0;
  Atom net_wm_state = 0;
  Atom net_wm_state_fullscreen = 0;
  bool screensaver = false;
  // Set when the connection broke; every later query answers none.
  std::atomic<bool> dead{false};

  ~Connection() {
    if (display == nullptr) return;
    forget_display(display);
    XCloseDisplay(display);
  }

  // The property as raw items; empty when absent or of another type.
  std::vector<unsigned char> property(Window w, Atom name, Atom type, int& format, unsigned long& count) {
    Atom actual = None;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    count = 0;
    if (XGetWindowProperty(display, w, name, 0, 1 << 16, False, type, &actual, &format, &count, &after,
                           &data) != Success ||
        data == nullptr) {
      return {};
    }
    std::vector<unsigned char> out;
    if (type == AnyPropertyType || actual == type) {
      const std::size_t unit = format == 32 ? sizeof(long) : format == 16 ? sizeof(short) : 1;
      out.assign(data, data + count * unit);
    } else {
      count = 0;
    }
    XFree(data);
    return out;
  }

  std::optional<long> cardinal(Window w, Atom name, Atom type) {
    int format = 0;
    unsigned long count = 0;
    auto bytes = property(w, name, type, format, count);
    if (format != 32 || count == 0) return std::nullopt;
    long v = 0;
    std::memcpy(&v, bytes.data(), sizeof v);
    return v;
  }

  std::string title(Window w) {
    int format = 0;
    unsigned long count = 0;
    auto utf8 = property(w, net_wm_name, utf8_string, format, count);
    if (format == 8 && count > 0) return util::make_valid_utf8({reinterpret_cast<char*>(utf8.data()), count});
    XTextProperty text{};
    if (XGetWMName(display, w, &text) == 0 || text.value == nullptr) return "";
    std::string out;
    if (text.encoding == XA_STRING) {
      out = latin1_to_utf8(text.value, text.nitems);
    } else if (text.encoding == utf8_string) {
      out = util::make_valid_utf8({reinterpret_cast<char*>(text.value), text.nitems});
    } else {
      char** list = nullptr;
      int n = 0;
      if (Xutf8TextPropertyToTextList(display, &text, &list, &n) >= Success && n > 0 && list != nullptr) {
        out = util::make_valid_utf8(list[0]);
      }
      if (list != nullptr) XFreeStringList(list);
    }
    XFree(text.value);
    return out;
  }

  bool fullscreen(Window w) {
    int format = 0;
    unsigned long count = 0;
    auto bytes = property(w, net_wm_state, XA_ATOM, format, count);
    for (unsigned long i = 0; format == 32 && i < count; ++i) {
      long atom = 0;
      std::memcpy(&atom, bytes.data() + i * sizeof(long), sizeof atom);
      if (static_cast<Atom>(atom) == net_wm_state_fullscreen) return true;
    }
    return false;
  }

  std::optional<WindowFacts> active_window() {
    auto active = cardinal(root, net_active_window, XA_WINDOW);
    if (!active || *active == 0) return std::nullopt;
    const Window w = static_cast<Window>(*active);
    WindowFacts facts;
    facts.title = title(w);
    facts.pid = cardinal(w, net_wm_pid, XA_CARDINAL);
    facts.fullscreen = fullscreen(w);
    XClassHint hint{};
    if (XGetClassHint(display, w, &hint) != 0) {
      if (hint.res_name != nullptr) facts.res_name = hint.res_name;
      if (hint.res_class != nullptr) facts.res_class = hint.res_class;
      if (hint.res_name != nullptr) XFree(hint.res_name);
      if (hint.res_class != nullptr) XFree(hint.res_class);
    }
    return facts;
  }

  std::optional<std::uint64_t> idle() {
    if (!screensaver) return std::nullopt;
    XScreenSaverInfo* info = XScreenSaverAllocInfo();
    if (info == nullptr) return std::nullopt;
    std::optional<std::uint64_t> ms;
    if (XScreenSaverQueryInfo(display, root, info) != 0) ms = info->idle;
    XFree(info);
    return ms;
  }
};

namespace {

std::atomic<bool> g_display_gone{false};
std::function<void()> g_toolkit_loss_hook;  // set on the main thread before the loss can happen

// A broken connection must not end the program (Xlib's default): mark it dead
// and let the failing call return.
int on_io_error(Display*) { return 0; }
void on_io_exit(Display*, void* data) {
  static_cast<X11Desktop::Connection*>(data)->dead = true;
  g_display_gone = true;
}

void on_toolkit_io_exit(Display* d, void*) {
  if (g_display_gone.exchange(true)) return;
  if (g_toolkit_loss_hook) g_toolkit_loss_hook();
  // The main loop polls this descriptor: a dead socket would wake it without
  // end. The read end of a pipe whose write end stays open (for the rest of
  // the process, on purpose) never wakes it.
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) == 0) {
    dup3(fds[0], ConnectionNumber(d), O_CLOEXEC);
    close(fds[0]);
  }
}

}  // namespace

void survive_display_loss(void* xdisplay) {
  auto* d = static_cast<Display*>(xdisplay);
  XSetIOErrorHandler(on_io_error);
  XSetIOErrorExitHandler(d, on_toolkit_io_exit, nullptr);
}

bool display_gone() { return g_display_gone; }

void on_toolkit_display_loss(std::function<void()> hook) { g_toolkit_loss_hook = std::move(hook); }

std::unique_ptr<X11Desktop> X11Desktop::open(const char* display_name) {
  Display* d = XOpenDisplay(display_name);
  if (d == nullptr) return nullptr;
  auto c = std::make_unique<Connection>();
  c->display = d;
  install_error_handler(d);
  XSetIOErrorHandler(on_io_error);
  XSetIOErrorExitHandler(d, on_io_exit, c.get());
  c->root = DefaultRootWindow(d);
  c->net_active_window = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
  c->net_wm_pid = XInternAtom(d, "_NET_WM_PID", False);
  c->net_wm_name = XInternAtom(d, "_NET_WM_NAME", False);
  c->utf8_string = XInternAtom(d, "UTF8_STRING", False);
  c->net_wm_state = XInternAtom(d, "_NET_WM_STATE", False);
  c->net_wm_state_fullscreen = XInternAtom(d, "_NET_WM_STATE_FULLSCREEN", False);
  int event_base = 0;
  int error_base = 0;
  c->screensaver = XScreenSaverQueryExtension(d, &event_base, &error_base) != 0;
  return std::unique_ptr<X11Desktop>(new X11Desktop(std::move(c)));
}

X11Desktop::X11Desktop(std::unique_ptr<Connection> connection) : connection_(std::move(connection)) {}

X11Desktop::~X11Desktop() = default;

std::optional<activity::CaptureSample> X11Desktop::foreground() {
  Connection* c = connection_.get();
  idle_with_window_.reset();
  if (c->dead) return std::nullopt;
  struct Reading {
    std::optional<WindowFacts> window;
    std::optional<std::uint64_t> idle;
  };
  auto reading = caller_.call<Reading>([c]() -> Reading {
    if (c->dead) return {};
    return {c->active_window(), c->idle()};
  });
  if (!reading) return std::nullopt;
  idle_with_window_ = reading->idle;
  if (!reading->window) return std::nullopt;
  const WindowFacts& f = *reading->window;
  auto name = names_.lookup(f.res_class, f.res_name, f.pid);
  if (!name) return std::nullopt;
  return activity::CaptureSample{
      .app = name->display_name,
      .title = f.title,
      .bundle_id = name->identifier,
      .present = f.fullscreen,
  };
}

bool X11Desktop::lost() { return connection_->dead || g_display_gone; }

std::optional<std::uint64_t> X11Desktop::idle_ms() {
  Connection* c = connection_.get();
  if (auto taken = std::exchange(idle_with_window_, std::nullopt)) return *taken;
  if (c->dead || !c->screensaver) return std::nullopt;
  auto idle = caller_.call<std::optional<std::uint64_t>>([c]() -> std::optional<std::uint64_t> {
    if (c->dead) return std::nullopt;
    return c->idle();
  });
  if (!idle) return std::nullopt;
  return *idle;
}

}  // namespace platform::x11
