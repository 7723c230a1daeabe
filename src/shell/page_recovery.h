// What the shell does when a window's web process dies: reload the page in
// place, unless the same window's page has stopped too often lately, when a
// reload loop would only burn the machine and the user is asked instead.
// Pure bookkeeping over times the caller passes in; the shell calls it on the
// main thread.
#pragma once

#include <chrono>
#include <deque>
#include <map>
#include <string>
#include <string_view>

namespace shell {

class PageRecovery {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr int kLimit = 3;
  static constexpr std::chrono::seconds kWindow{60};

  enum class Step { Reload, Ask };

  // A page of `label` stopped at `now`: Reload while fewer than kLimit stops
  // of that window fall within kWindow, Ask at the kLimit-th.
  Step stopped(std::string_view label, Clock::time_point now);
  // The user chose to reload after being asked: the count starts again.
  void forget(std::string_view label);
  // Stops of `label` since the program started, for the log.
  int total(std::string_view label) const;

 private:
  struct Record {
    std::deque<Clock::time_point> recent;
    int total = 0;
  };
  std::map<std::string, Record, std::less<>> records_;
};

}  // namespace shell
