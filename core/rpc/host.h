// RpcHost: what only the running desktop program can do for a request (show
// or quit the app, focus sessions, the break state, applying settings, change
// events), reached by the shared dispatcher through this table of hooks.
// hourlark passes its AppRpcHost for every socket request; kelo's offline
// path passes none. Hooks run on the request's thread with no lock of
// AppState held.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "settings/settings.h"
#include "util/json_reader.h"
#include "util/result.h"

class AppState;

namespace rpc {

struct Request;

class RpcHost {
 public:
  virtual ~RpcHost() = default;

  // appOpen: bring the main window forward, on the review screen when asked.
  virtual void open_app(bool review) = 0;
  // appQuit: ask the program to exit soon after the reply has left.
  virtual void quit_app() = 0;
  // focusStart / focusStop: nothing, or the session's error text.
  virtual util::Result<void, std::string> start_focus(const std::optional<std::string>& label) = 0;
  virtual util::Result<void, std::string> stop_focus() = 0;
  // The break state's JSON object for the status reply; none when unknown.
  virtual std::optional<json::SortedValue> break_status() = 0;
  // settingsSet, after the new settings are stored and the lock released.
  virtual void settings_changed(const settings::Settings& previous, const settings::Settings& next) = 0;
  // After every successful request, before its reply is written.
  virtual void after_request(AppState& state, const Request& request) = 0;
};

// What one request carries into the dispatcher, borrowed for its length.
struct RpcContext {
  AppState& state;
  std::string_view data_dir;
  RpcHost* host = nullptr;  // none in kelo's offline path
};

}  // namespace rpc
