// The program's main loop: the main thread runs it, every other thread hands
// work to it with post() and ends it with quit(). Headless it waits on an
// eventfd and a signal handler that writes to a second one; the desktop shell backs it with GLib's main
// context.
#pragma once

#include <functional>
#include <memory>

namespace lib {

// The program's main loop. run() is called once, on the main thread, and returns after quit();
// post() and quit() may be called from any thread, never wait, and are safe after run() returned.
class MainLoop {
 public:
  virtual ~MainLoop() = default;
  virtual void post(std::function<void()> fn) = 0;
  virtual void run() = 0;
  virtual void quit() = 0;
};

// Headless: eventfds; SIGTERM/SIGINT end run() through handlers this
// installs, whichever thread the signal lands on. Call it on the main thread,
// once per run. Functions posted are run in order on
// the thread in run(); those still queued when run() returns, or posted after
// it, are destroyed without running (a caller waiting on a promise captured in
// one sees a broken promise instead of waiting forever).
std::unique_ptr<MainLoop> make_headless_loop();

}  // namespace lib
