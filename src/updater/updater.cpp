/*
 * Finds, offers and installs updates, publishing each change of phase as it goes. run_check claims
 * the phase through try_begin, takes its answer from check_for_update, and stores the offer for
 * install_update beside the version and notes shown to the user. install_update copies that offer,
 * claims the phase in turn and leaves the work to download_and_install, which verifies the archive
 * before unpacking it and asks for the restart last. run_thread calls run_check when its timer is
 * due or check_on_focus wakes it. The offer is locked before the status wherever both are held.
 */
#include "updater/updater.h"

#include <cstdio>

#include <fmt/format.h>

#include "updater/build_config.h"
#include "updater/minisign.h"
#include "updater/release_notes.h"
#include "updater/staged_download.h"
#include "util/try.h"

namespace updater {

namespace {

// A download's progress reports: at most one per interval, except the piece
// that completes an announced length, which is always reported.
class ProgressThrottle {
 public:
  // The start counts as a report, because try_begin has just published the phase with 0 bytes:
  // with 150 ms, a first piece after 100 ms stays silent.
  ProgressThrottle(std::chrono::milliseconds interval, std::chrono::steady_clock::time_point start)
      : interval_(interval), last_report_(start) {}

  // Adds a piece; answers the phase to publish, if this piece is reported.
  std::optional<UpdatePhase> add(std::uint64_t n, std::optional<std::uint64_t> total,
                                 std::chrono::steady_clock::time_point now) {
    // Silent pieces are counted too, so the next report carries the full sum. Without an announced
    // length, 100-byte pieces at 100, 160, 200 and 320 ms give reports of 200 bytes at 160 ms and
    // 400 at 320 ms.
    downloaded_ += n;
    const bool complete = total && downloaded_ >= *total;
    if (!complete && (now < last_report_ || now - last_report_ < interval_)) return std::nullopt;
    // Moves only when a piece is reported; moving it for silent pieces as well would let a fast
    // stream push the next report off until the end.
    last_report_ = now;
    return UpdatePhase::downloading(downloaded_, total);
  }

 private:
  std::chrono::milliseconds interval_;
  std::chrono::steady_clock::time_point last_report_;
  std::uint64_t downloaded_ = 0;
};

}  // namespace

// Sets just what differs per build; time limits, size limits and intervals keep the defaults of
// UpdaterConfig.
UpdaterConfig build_config() {
  UpdaterConfig c;
  c.version = build::kVersion;
  c.manifest_url = build::kManifestUrl;
  c.public_key = build::kPublicKey;
  c.releases_url = build::kReleasesUrl;
  return c;
}

// Members are initialized in the order the class declares them, so config_ and seams_ must stay
// declared before last_check_ and status_, which read them after the parameters have been moved
// from. last_check_ starts at construction time, so the focus rule has a start to count from
// before the first check.
Updater::Updater(UpdaterConfig config, UpdaterSeams seams)
    : config_(std::move(config)),
      seams_(std::move(seams)),
      last_check_(seams_.now()),
      offer_(),
      status_(UpdateStatus{UpdatePhase::idle(), config_.version, std::nullopt, std::nullopt,
                           !config_.public_key.empty()}) {}

void Updater::log(std::string_view line) const {
  if (seams_.log) return seams_.log(line);
  // Text and newline go out in one call, so that lines from two threads do not run into each
  // other.
  std::fputs((std::string(line) + "\n").c_str(), stderr);
}

bool Updater::try_begin(UpdatePhase phase) {
  auto status = status_.lock(kPoisoned);
  // The test for idle and the claim happen under one lock: of two callers arriving together, the
  // second finds the phase taken and gets false.
  if (!status || (*status)->phase.kind != UpdatePhase::Kind::idle) return false;
  (*status)->phase = phase;
  (*status)->error.reset();
  // Sent with the lock still held, so the windows receive statuses in the order they were set.
  seams_.emit((*status)->to_json());
  return true;
}

// Doesn't look at the current phase: it is meant for the caller whose try_begin succeeded, to move
// its own operation on.
void Updater::set_phase(UpdatePhase phase) {
  auto status = status_.lock(kPoisoned);
  if (!status) return;
  (*status)->phase = phase;
  seams_.emit((*status)->to_json());
}

util::Result<UpdateStatus, std::string> Updater::snapshot() {
  auto status = TRY(status_.lock(kPoisoned));
  return *status;
}

void Updater::run_check(bool report_errors) {
  if (!try_begin(UpdatePhase::checking())) return;
  // Taken at the start of the check, so a slow or failed check also holds back the focus rule for
  // a full interval.
  if (auto last = last_check_.lock(kPoisoned)) **last = seams_.now();
  CheckOutcome outcome = check_for_update();

  // Both locks are held until the event is sent, so the installable offer and the version shown to
  // the user change together.
  auto offer = offer_.lock(kPoisoned);
  // The phase has to return to idle even if the lock is poisoned, hence the variant that does not
  // fail.
  auto status = status_.lock_ignoring_poison();
  status->phase = UpdatePhase::idle();
  if (!outcome) {
    log("update check failed: " + outcome.error());
    if (report_errors) status->error = "Couldn't check for updates: " + outcome.error();
    // What an earlier check offered is no longer known to hold (withdrawn,
    // replaced): it is not kept installable.
    status->available.reset();
    if (offer) (*offer)->reset();
  } else if (!*outcome) {
    // A check that finds nothing is a success: it also clears an error and takes back an offer
    // made earlier.
    status->error.reset();
    status->available.reset();
    if (offer) (*offer)->reset();
  } else {
    status->error.reset();
    status->available = AvailableUpdate{(*outcome)->offer.version, (*outcome)->releases};
    if (offer) **offer = std::move((*outcome)->offer);
  }
  seams_.emit(status->to_json());
}

CheckOutcome Updater::check_for_update() {
  if (config_.public_key.empty()) return std::unexpected("this build of Hourlark has no update signing key");
  // The parsed key is dropped here. A key that can't be read should fail the check, before any
  // request, and not surface after an offer was made.
  TRY(minisign::parse_public_key(config_.public_key));
  auto running = Version::parse(config_.version);
  if (!running)
    return std::unexpected(
        fmt::format("the running version \"{}\" is not a semantic version", config_.version));

  HttpRequest request{.url = config_.manifest_url,
                      .headers = {"Accept: application/json"},
                      .timeouts = config_.manifest_timeouts,
                      .max_body = config_.max_manifest_bytes,
                      .cancel = &stopping_};
  auto response = TRY(seams_.http->get(request));
  // 204 is the server's way to say that there is no update; it has no body to parse.
  if (response.status == 204) return std::nullopt;
  if (response.status >= 400)
    return std::unexpected(fmt::format("the update manifest answered HTTP {}", response.status));
  auto manifest = json::from_text<Manifest>(response.body);
  if (!manifest) return std::unexpected("the update manifest is not readable: " + manifest.error());
  auto evaluated = TRY(evaluate_manifest(*manifest, *running, config_.platform));
  if (auto* none = std::get_if<NoUpdate>(&evaluated)) {
    if (none->message) log(*none->message);
    return std::nullopt;
  }
  auto& offer = std::get<UpdateOffer>(evaluated);

  // The notes of a version already shown are not fetched again.
  if (auto status = snapshot(); status && status->available && status->available->version == offer.version)
    return FoundUpdate{std::move(offer), status->available->releases};
  // Collected into a variable first, because the return statement moves the offer away.
  auto releases = collect_release_notes(offer);
  return FoundUpdate{std::move(offer), std::move(releases)};
}

std::vector<ReleaseNote> Updater::collect_release_notes(const UpdateOffer& offer) {
  // The lambda gives TRY and the early returns a scope of their own: a failure ends up in
  // `collected`, where it is logged and replaced by the manifest's notes, and the check itself
  // still succeeds.
  auto collected = [&]() -> util::Result<std::vector<ReleaseNote>, std::string> {
    auto running = Version::parse(offer.running_version);
    auto offered = Version::parse(offer.version);
    if (!running || !offered)
      return std::unexpected("the offered or running version is not a semantic version");
    HttpRequest request{.url = config_.releases_url,
                        .headers = {"Accept: application/vnd.github+json"},
                        .timeouts = config_.notes_timeouts,
                        .max_body = config_.max_release_list_bytes,
                        .cancel = &stopping_};
    auto response = TRY(seams_.http->get(request));
    if (response.status >= 400 && response.status <= 599)
      return std::unexpected(fmt::format("the release list answered HTTP {}", response.status));
    auto releases = TRY(parse_release_list(response.body));
    return notes_in_range(releases, *running, *offered);
  }();
  if (!collected) log("fetching release notes failed: " + collected.error());
  // A readable list without a note in the range also falls back, so the offer is shown with the
  // manifest's notes.
  if (!collected || collected->empty()) return fallback_notes(offer.version, offer.notes);
  return std::move(*collected);
}

void Updater::check_on_focus() {
  {
    auto last = last_check_.lock(kPoisoned);
    if (!last) return;
    const auto now = seams_.now();
    // With 300 s and a last start at 400 s, a focus at 600 s is too early and one at 700 s asks
    // for a check.
    if (now < **last || now - **last < config_.focus_interval) return;
  }
  std::lock_guard lock(wake_mutex_);
  // Set under the mutex the thread waits with, so a request made before the thread reaches its
  // wait is still seen. Several requests before it wakes become one check.
  focus_check_pending_ = true;
  wake_.notify_all();
}

void Updater::cancel_transfers() { stopping_ = true; }

void Updater::run_thread(std::stop_token stop) {
  // A build without a signing key can never install an update: it checks
  // only when the user asks, and then says why it can't.
  if (config_.public_key.empty()) return;
  // A stop request wakes the wait below but would not end a running transfer; this callback sets
  // the flag that the requests carry.
  std::stop_callback cut_short(stop, [this] { cancel_transfers(); });
  // The schedule uses the real clock, not seams_.now(), which serves the focus rule and the
  // throttle.
  auto next = std::chrono::steady_clock::now() + config_.first_check;
  std::unique_lock lock(wake_mutex_);
  while (!stop.stop_requested()) {
    wake_.wait_until(lock, stop, next, [this] { return focus_check_pending_; });
    if (stop.stop_requested()) return;
    // Tells a timer wake-up from a focus request. After a focus check `next` stays as it was: if
    // it stood at 3612 s, a focus check at 1000 s leaves it there.
    const bool scheduled = !focus_check_pending_;
    focus_check_pending_ = false;
    // run_check blocks on the network; holding the mutex meanwhile would make check_on_focus wait
    // for it.
    lock.unlock();
    run_check(false);
    lock.lock();
    // The hour counts from the end of this thread's own check; checks asked
    // for meanwhile do not move it.
    if (scheduled) next = std::chrono::steady_clock::now() + config_.check_interval;
  }
}

util::Result<json::Value, std::string> Updater::install_update() {
  UpdateOffer offer;
  {
    auto pending = TRY(offer_.lock(kPoisoned));
    if (!*pending) return std::unexpected("There's no update to install.");
    // Copied, so that the lock is free during the download.
    offer = **pending;
  }
  if (!try_begin(UpdatePhase::downloading(0, std::nullopt)))
    return std::unexpected("An update check or install is already running.");
  auto installed = download_and_install(offer);
  // The phase stays at installing on success, so try_begin turns away further checks and
  // installations until the restart.
  if (installed) return json::Value(nullptr);

  const std::string message = "Couldn't install the update: " + installed.error();
  log(message);
  if (auto status = status_.lock(kPoisoned)) {
    (*status)->phase = UpdatePhase::idle();
    (*status)->error = message;
    // Phase and error go out in one event. The offer is left in place, so the user can try again.
    seams_.emit((*status)->to_json());
  }
  return std::unexpected(message);
}

util::Result<void, std::string> Updater::download_and_install(const UpdateOffer& offer) {
  // Everything that can be refused without the archive is refused before it
  // is downloaded.
  auto key = TRY(minisign::parse_public_key(config_.public_key));
  auto signature = TRY(minisign::parse_signature(offer.entry.signature));
  TRY(minisign::check_key_id(key, signature));
  auto target = TRY(seams_.install_target());
  TRY(check_install_dir(target));

  // The archive goes to an unnamed file beside the install folder as it
  // arrives, never into memory, and its size is checked piece by piece.
  auto staged = TRY(StagedDownload::create(target.dir.parent_path()));
  // The callback can only answer yes or no; the reason for a no is kept here.
  std::optional<std::string> refused;
  ProgressThrottle throttle(config_.progress_interval, seams_.now());
  HttpRequest request{.url = offer.entry.url,
                      .headers = {"Accept: application/octet-stream"},
                      .timeouts = config_.download_timeouts,
                      .max_body = config_.max_archive_bytes,
                      .keep_body = false,
                      .on_piece =
                          [&](std::string_view piece, std::optional<std::uint64_t> total) {
                            // Checked before the append, so the staged file does not grow past the
                            // limit; a piece that fills it exactly is still taken.
                            if (staged.size() + piece.size() > config_.max_archive_bytes) {
                              refused = fmt::format("the update archive is larger than {} bytes",
                                                    config_.max_archive_bytes);
                              return false;
                            }
                            if (auto kept = staged.append(piece); !kept) {
                              refused = kept.error();
                              return false;
                            }
                            if (auto phase = throttle.add(piece.size(), total, seams_.now()))
                              set_phase(*phase);
                            return true;
                          },
                      .cancel = &stopping_};
  auto response = seams_.http->get(request);
  // Asked first: stopping the transfer makes get() fail as well, and its general error would hide
  // the real reason.
  if (refused) return std::unexpected(*refused);
  if (!response) return std::unexpected(response.error());
  if (response->status >= 400)
    return std::unexpected(fmt::format("the download answered HTTP {}", response->status));
  set_phase(UpdatePhase::installing());

  // A view, not a copy: `staged` must live until install_archive has returned.
  const std::string_view archive = TRY(staged.bytes());
  // The signature covers the whole archive, so it is checked before the unpacker reads any of it.
  TRY(minisign::verify(key, signature, archive));
  // The version is inside the signed comment, so an older signed archive
  // cannot be offered again as a newer one.
  auto signed_version = minisign::trusted_version(signature.trusted_comment);
  if (!signed_version) return std::unexpected("the update's signature names no version");
  auto signed_parsed = Version::parse(*signed_version);
  auto offered = Version::parse(offer.version);
  if (!signed_parsed || !offered || *signed_parsed != *offered)
    return std::unexpected(
        fmt::format("the signed archive is version {}, not the offered {}", *signed_version, offer.version));
  TRY(install_archive(archive, target, config_.unpack));
  seams_.restart(target.dir / target.executable);
  return {};
}

}  // namespace updater
