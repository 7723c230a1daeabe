// updater::Updater: the updater's shared state and its work. It holds the time
// the last check started, the pending offer and the published status, each
// behind its own lock (the offer's before the status's when both are held),
// runs update checks and installations, and is the body of the updater thread.
// One per process; every member may be called from any thread. The phase
// (claimed and released under the status lock) keeps checks and installations
// exclusive; no lock is held across a network request.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "updater/http.h"
#include "updater/install.h"
#include "updater/manifest.h"
#include "updater/status.h"
#include "util/guarded_lock.h"
#include "util/json_reader.h"
#include "util/result.h"

namespace updater {

struct UpdaterConfig {
  std::string version;       // the running program's version
  std::string manifest_url;  // https only
  std::string public_key;    // minisign public key text
  std::string releases_url;  // the code host's release list, first page
  std::string platform{platform_key()};
  HttpTimeouts manifest_timeouts{.total = std::chrono::seconds(30)};
  HttpTimeouts notes_timeouts{.total = std::chrono::seconds(20)};
  HttpTimeouts download_timeouts{.total = std::chrono::minutes(30)};
  std::uint64_t max_manifest_bytes = 1 << 20;
  std::uint64_t max_release_list_bytes = 16 << 20;
  std::uint64_t max_archive_bytes = 512ull << 20;
  UnpackLimits unpack;
  std::chrono::milliseconds progress_interval{150};
  std::chrono::milliseconds focus_interval{std::chrono::seconds(300)};
  std::chrono::milliseconds first_check{std::chrono::seconds(10)};
  std::chrono::milliseconds check_interval{std::chrono::seconds(3600)};
};

// The build's own settings: version, manifest, key and release list.
UpdaterConfig build_config();

struct UpdaterSeams {
  std::shared_ptr<HttpClient> http{};
  // The monotonic clock of the focus rule and the progress throttle.
  std::function<std::chrono::steady_clock::time_point()> now = [] {
    return std::chrono::steady_clock::now();
  };
  // Delivers "update-status" with this payload to the windows; never waits.
  std::function<void(const json::Value&)> emit = [](const json::Value&) {};
  // Where the update goes: the running program's folder.
  std::function<util::Result<InstallTarget, std::string>()> install_target = running_install_target;
  // After a successful installation: start this program at the end of the
  // exit path and leave.
  std::function<void(const std::filesystem::path& executable)> restart = [](const std::filesystem::path&) {};
  // One line on standard error.
  std::function<void(std::string_view)> log{};
};

// A check's answer: no update, or an offer with its release notes.
struct FoundUpdate {
  UpdateOffer offer;
  std::vector<ReleaseNote> releases;
};
using CheckOutcome = util::Result<std::optional<FoundUpdate>, std::string>;

inline constexpr std::string_view kPoisoned = "poisoned lock: another task failed inside";

class Updater {
 public:
  Updater(UpdaterConfig config, UpdaterSeams seams);
  Updater(const Updater&) = delete;
  Updater& operator=(const Updater&) = delete;

  // Starts an operation only from idle: stores `phase`, clears the error and
  // sends the status. False when busy or poisoned.
  bool try_begin(UpdatePhase phase);
  void set_phase(UpdatePhase phase);
  util::Result<UpdateStatus, std::string> snapshot();

  // One check with all status bookkeeping; `report_errors` puts a failure into
  // the status for the user. Blocks until the check ends; returns at once when
  // a check or installation is under way.
  void run_check(bool report_errors);
  CheckOutcome check_for_update();
  std::vector<ReleaseNote> collect_release_notes(const UpdateOffer& offer);

  // The focus rule: when the last check started `focus_interval` or more ago,
  // asks the updater thread for a check and returns at once.
  void check_on_focus();

  // Downloads, verifies and installs the pending offer, then asks for the
  // restart. Blocks until done. Answers null, or the user-facing failure.
  util::Result<json::Value, std::string> install_update();

  // Cuts every running and later request short: a check or a download ends
  // within about a second with "the program is shutting down". The first step
  // of the shutdown, so that no transfer keeps the program from ending;
  // never waits.
  void cancel_transfers();

  // The updater thread: the first check after `first_check`, then one
  // `check_interval` after each of its checks ends, and the checks the focus
  // rule asks for; returns when `stop` is requested (a running request is cut
  // short). Without a public key (updates not set up) it returns at once.
  void run_thread(std::stop_token stop);

 private:
  util::Result<void, std::string> download_and_install(const UpdateOffer& offer);
  void log(std::string_view line) const;

  UpdaterConfig config_;
  UpdaterSeams seams_;
  util::Guarded<std::chrono::steady_clock::time_point> last_check_;
  util::Guarded<std::optional<UpdateOffer>> offer_;
  util::Guarded<UpdateStatus> status_;

  std::atomic<bool> stopping_{false};
  std::mutex wake_mutex_;
  std::condition_variable_any wake_;
  bool focus_check_pending_ = false;
};

}  // namespace updater
