#include "app/shutdown.h"

#include <fmt/format.h>

#include <cstdio>

#include "activity/clock.h"
#include "app/app.h"
#include "app/notifiers.h"
#include "breaks/break_actions.h"
#include "rpc_server/server.h"
#include "updater/updater.h"

namespace lib {

namespace {

void print_failure(const std::string& line) { std::fputs((line + "\n").c_str(), stderr); }

// The exit event: a running break ends and the open segment ends now, as
// they would at any quit.
void on_exit(App& app) {
  breaks::finish_at_exit(app);
  bool closed = false;
  {
    auto store = app.state().lock_store();
    if (!store) return print_failure(fmt::format("could not close the open segment: {}", store.error()));
    auto r = (*store)->close_open_segment(activity::now_ms());
    if (!r) return print_failure(fmt::format("could not close the open segment: {}", r.error()));
    closed = *r;
  }
  if (closed) notify_activity_changed(app);
}

}  // namespace

void shut_down(App& app, std::unique_ptr<RpcServer> server, const std::function<void()>& stop_windows) {
  if (app.updater) app.updater->cancel_transfers();
  if (stop_windows) stop_windows();
  server.reset();
  app.workers().stop_all();
  on_exit(app);
}

}  // namespace lib
