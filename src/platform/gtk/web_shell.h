// The program's windows and their web views: one WebKit web context with a
// persistent storage folder, the "hourlark" scheme served from the embedded
// assets, and one GTK window per label ("main", "pulse", "reminder") whose
// views share one web process. It carries the bridge: messages from our own
// origin that hold the per-launch invoke key go to the delegate; everything
// else is refused, as is any navigation away from our origin and every new
// window. Main thread only.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/gtk/web_assets.h"

typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitWebView WebKitWebView;

namespace platform::gtk {

// A command message: JSON text of the arguments, or raw bytes.
using MessageArgs = std::variant<std::string, std::vector<std::uint8_t>>;

// The answer to one message: JSON text or raw bytes, or an error text.
struct MessageReply {
  bool ok = false;
  bool raw = false;
  std::string body;  // JSON text, the bytes, or the error text
};

class WebShellDelegate {
 public:
  virtual ~WebShellDelegate() = default;
  // A command from a page of ours with the right key; `reply` must be called
  // exactly once, on the main thread.
  virtual void on_command(std::string_view label, std::string name, MessageArgs args,
                          std::function<void(MessageReply)> reply) = 0;
  // The user asked to close the window `label` (the close is already
  // prevented).
  virtual void on_close_request(std::string_view label) = 0;
  // Some window gained or lost the keyboard focus.
  virtual void on_focus_changed(std::string_view label, bool focused) = 0;
  // A window was shown or hidden, by the program or by the user.
  virtual void on_visibility_changed(std::string_view, bool) {}
  // The web process behind the window's page ended without being asked to
  // (a crash, or the memory limit); the window shows nothing until reloaded.
  virtual void on_page_stopped(std::string_view, std::string_view /*reason*/) {}
};

struct WebShellConfig {
  std::string storage_dir;  // the web views' persistent storage
  std::string invoke_key;
  std::string theme = "dark";  // seeded into fresh storage
  std::string shape = "rounded";
  bool automation = false;  // let WebKitWebDriver drive the views
  const std::vector<WebAsset>* assets = &embedded_web_assets();
};

struct WindowSpec {
  std::string label;
  std::string title = "Hourlark";
  int width = 1160;
  int height = 780;
  int min_width = 720;
  int min_height = 560;
  // A panel: no frame, above other windows, out of the task bar, sized
  // only by the program, transparent where the desktop can show it.
  bool panel = false;
  // False: the window never takes the keyboard focus (a click on it leaves
  // the focus with the application in front).
  bool accepts_focus = true;
  // The page draws the title bar: GTK draws the frame (shadow, resize
  // edges) but no bar, so the window manager draws none either. The page
  // moves and maximizes the window through the calls below.
  bool page_title_bar = false;
};

// What a page that draws its own title bar needs to know: the desktop's
// button layout ("close,minimize:" style, GTK's gtk-decoration-layout) and
// whether the window is maximized now.
struct WindowFrame {
  bool page_title_bar = false;
  std::string layout;
  bool maximized = false;
};

// A rectangle in physical pixels.
struct PixelRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// A monitor in physical pixels with its scale factor, and the part of it
// that panels and docks leave to windows (the whole monitor where nobody
// says otherwise).
struct MonitorInfo {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  int scale = 1;
  PixelRect workarea;
};

// The display's monitors in its own order, the primary one first.
std::vector<MonitorInfo> monitors();
// The mouse pointer in physical pixels, when it can be read.
std::optional<std::pair<int, int>> pointer_position();

class WebShell {
 public:
  WebShell(WebShellConfig config, WebShellDelegate& delegate);
  ~WebShell();
  WebShell(const WebShell&) = delete;
  WebShell& operator=(const WebShell&) = delete;

  // Creates the window hidden, loading the interface's index page; an
  // existing window of that label is answered as it is.
  GtkWindow* create_window(const WindowSpec& spec);
  GtkWindow* window(std::string_view label) const;
  WebKitWebView* view(std::string_view label) const;
  // Shows, unminimizes and raises.
  void present(std::string_view label);
  // Shows without raising or focusing (a non-activating panel).
  void show_passive(std::string_view label);
  void hide(std::string_view label);
  // Loads the page again at the address it shows (its route included).
  void reload(std::string_view label);
  void minimize(std::string_view label);
  // The user pressed the page's title bar: once the pointer moves past the
  // drag threshold with the button still down, the window manager moves the
  // window with it until the button is released; a click moves nothing.
  void begin_move(std::string_view label);
  void toggle_maximize(std::string_view label);
  WindowFrame frame(std::string_view label) const;
  // False for a missing window.
  bool visible(std::string_view label) const;
  // Sizes the window in logical points and moves its top-left corner to a
  // position in physical pixels.
  void move_resize(std::string_view label, std::int64_t x, std::int64_t y, double width, double height);
  // The window's scale factor (1 for a missing window).
  int scale_factor(std::string_view label) const;
  void destroy(std::string_view label);
  // True when one of the windows has the keyboard focus.
  bool any_window_focused() const;

  // Delivers an event to the page of every window (or of `label` only).
  void emit(std::string_view event, std::string_view payload_json,
            std::optional<std::string_view> label = {});
  // Delivers a reading that replaces the one before it (the activity of the
  // second, the energy summary) to the pages on screen only: a hidden or
  // minimized page would wake and redraw for nothing, and gets the latest of
  // each reading when its window is shown or restored.
  void emit_live(std::string_view event, std::string_view payload_json);

  // For automation: the view that a new driver session drives.
  WebKitWebView* automation_view() const { return view("main"); }

  struct Window;

 private:
  friend struct BridgeGate;
  friend struct WindowEvents;

  WebShellConfig config_;
  WebShellDelegate& delegate_;
  WebKitWebContext* context_ = nullptr;
  std::map<std::string, std::unique_ptr<Window>, std::less<>> windows_;
  std::set<std::string, std::less<>> page_title_bars_;
  // The latest script of each live reading, for a window that is shown.
  std::map<std::string, std::string, std::less<>> live_;
};

}  // namespace platform::gtk
