// lib::MainLoop on GLib's default main context, for the desktop program:
// GTK, WebKit and every posted function share the main thread. Any thread
// may post or quit; functions posted after the loop ended never run.
#pragma once

#include <atomic>
#include <memory>

#include "app/main_loop.h"
#include "platform/gtk/glib_main_loop.h"

namespace shell {

class GtkMainLoop final : public lib::MainLoop {
 public:
  void post(std::function<void()> fn) override;
  void run() override;
  void quit() override;

 private:
  platform::gtk::GlibMainLoop loop_;
  std::shared_ptr<std::atomic<bool>> ended_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace shell
