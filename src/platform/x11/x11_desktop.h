// The X11 desktop: the window in front (_NET_ACTIVE_WINDOW with its PID,
// title and class) and the input idle time (XScreenSaver), on a connection of
// its own. Every query runs through a BoundedCaller, so a hung X server costs
// a tick at most its budget. The window and the idle time of one tick are
// read in one call: each hand-over to the caller's thread costs more than the
// X requests themselves. Used by the capture thread only.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/desktop.h"
#include "platform/linux/app_names.h"
#include "platform/x11/bounded_call.h"

namespace platform::x11 {

inline constexpr std::chrono::milliseconds kCallBudget{250};

class X11Desktop final : public ForegroundSource, public IdleSource {
 public:
  // The display named by `display_name` (DISPLAY when null); none when no
  // display answers.
  static std::unique_ptr<X11Desktop> open(const char* display_name = nullptr);
  ~X11Desktop() override;

  // Also reads the idle time, which the next idle_ms() answers.
  std::optional<activity::CaptureSample> foreground() override;
  bool lost() override;
  // The reading taken with the last foreground() when this is the first
  // call since; else a reading of its own.
  std::optional<std::uint64_t> idle_ms() override;

  struct Connection;

 private:
  explicit X11Desktop(std::unique_ptr<Connection> connection);

  std::unique_ptr<Connection> connection_;
  linux_desktop::AppNames names_;
  BoundedCaller caller_{kCallBudget};
  // Taken with the window, answered once by idle_ms().
  std::optional<std::optional<std::uint64_t>> idle_with_window_;
};

// The toolkit's own connection to the same X server (GDK's): when the server
// goes away, Xlib would end the whole process with exit code 1 from inside
// the toolkit. After this call it marks the display gone instead (every
// X11Desktop then reports lost(), so the capture loop closes the books and
// the program ends normally or goes on without a desktop), and the dead
// connection's descriptor is replaced by one that never wakes the main loop
// again. `xdisplay` is the toolkit's `Display*`. Main thread, once, before
// the capture thread starts.
void survive_display_loss(void* xdisplay);
// Whether an X display of this process went away.
bool display_gone();
// What the program does when the toolkit's display goes away: called once,
// on the main thread from inside the toolkit, which cannot go on. The hook
// ends the program (or starts it again without a desktop) and does not
// return; without one the toolkit is left to carry on as best it can.
void on_toolkit_display_loss(std::function<void()> hook);

// What the window in front shows, as the X server reports it.
struct WindowFacts {
  std::string title;
  std::string res_name;
  std::string res_class;
  std::optional<long> pid;
  bool fullscreen = false;
};

}  // namespace platform::x11
