// The program's main loop on GLib's default main context, the one GTK and
// WebKit dispatch their events on. post() and quit() may be called from any
// thread and never wait; SIGTERM and SIGINT end run() like quit().
#pragma once

#include <functional>
#include <memory>

namespace platform::gtk {

class GlibMainLoop {
 public:
  GlibMainLoop();
  ~GlibMainLoop();
  GlibMainLoop(const GlibMainLoop&) = delete;
  GlibMainLoop& operator=(const GlibMainLoop&) = delete;

  // Runs `fn` on the main thread, after the callbacks already queued.
  void post(std::function<void()> fn);
  // On the main thread: dispatches events until quit() or a signal.
  void run();
  void quit();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform::gtk
