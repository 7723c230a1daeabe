/*
 * Drops work still queued when run() returns, through a flag each posted function shares.
 */
#include "shell/gtk_main_loop.h"

namespace shell {

void GtkMainLoop::post(std::function<void()> fn) {
  loop_.post([ended = ended_, fn = std::move(fn)] {
    if (!*ended) fn();
  });
}

void GtkMainLoop::run() {
  loop_.run();
  *ended_ = true;
}

void GtkMainLoop::quit() { loop_.quit(); }

}  // namespace shell
