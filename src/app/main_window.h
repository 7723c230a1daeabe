// Bringing the main window forward on the user's request, as the web
// interface's open_main_window and the socket's appOpen both do: the pulse
// panel steps aside, the main window comes to the front, and only its page
// hears where to go ("open-review", "open-timer"). Headless there is no
// window and only the events go out. Any thread holding none of AppState's
// locks; the window work is posted to the main loop.
#pragma once

#include <string>
#include <string_view>

#include "app/app.h"
#include "shell/desktop.h"

namespace lib {

// `timer_id` empty: no stopwatch to show.
inline void open_main_window(App& app, Desktop* desktop, bool review, std::string_view timer_id = {}) {
  if (desktop != nullptr) {
    desktop->hide_pulse_panel();
    desktop->show_main_window();
  }
  // Nothing to build: sent after the caller's reply like every event of a
  // request's path.
  if (review) app.emit_later("open-review", [&app] { app.emit("open-review", json::Value(nullptr)); });
  if (!timer_id.empty())
    app.emit_later("open-timer",
                   [&app, id = std::string(timer_id)] { app.emit("open-timer", json::Value(id)); });
}

}  // namespace lib
