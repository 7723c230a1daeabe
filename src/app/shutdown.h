// lib::shut_down: the end of the desktop program, after its main loop ended
// (appQuit, SIGTERM, SIGINT or the last window). Main thread, once.
//
// The order, each step bounded so that a quit ends within seconds whatever
// the network or a peer does:
//   1. every network transfer of the updater is cut short (a check, or a
//      download that a web command's task waits in, ends within about a
//      second), before anything waits for those tasks;
//   2. the windows go (`stop_windows`: the desktop shell joins its command
//      tasks);
//   3. the socket stops accepting and lets the requests that run finish and
//      answer (their replies get at most the drain time);
//   4. the background workers stop, newest first;
//   5. a running break ends and the open segment is closed.
#pragma once

#include <functional>
#include <memory>

namespace lib {

class App;
class RpcServer;

void shut_down(App& app, std::unique_ptr<RpcServer> server, const std::function<void()>& stop_windows);

}  // namespace lib
