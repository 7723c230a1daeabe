// AppRpcHost: the desktop program's side of the local command dispatcher's
// hooks. One per request, on the request's connection thread, borrowing the
// connection's application handle; called with no lock of AppState held.
//
// Focus sessions open and close "focus" segments; the status carries the
// break state when the break machinery runs. This build has no windows yet,
// so showing the app does nothing.
#pragma once

#include "app/app.h"
#include "rpc/host.h"
#include "rpc/protocol.h"

namespace lib {

// How long appQuit waits before asking the program to exit, so that its reply
// leaves first.
inline constexpr int kQuitDelayMs = 200;

class AppRpcHost final : public rpc::RpcHost {
 public:
  explicit AppRpcHost(const AppHandle& app) : app_(app) {}

  void open_app(bool review) override;
  void quit_app() override;
  util::Result<void, std::string> start_focus(const std::optional<std::string>& label) override;
  util::Result<void, std::string> stop_focus() override;
  std::optional<json::SortedValue> break_status() override;
  void settings_changed(const settings::Settings& previous, const settings::Settings& next) override;
  void after_request(AppState& state, const rpc::Request& request) override;

 private:
  const AppHandle& app_;
};

}  // namespace lib
