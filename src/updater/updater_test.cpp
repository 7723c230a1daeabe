/*
 * Tests the updater against a local HTTPS server or scripted HTTP clients, with signatures made by
 * a key pair created for each test. The UpdaterTest fixture lays out a running 1.3.0 in a
 * temporary folder; publish puts an archive and a signed manifest on the server, make builds an
 * Updater whose seams report to the Recorder, and the tests drive it directly, through the
 * commands, or from a thread running run_thread. An offer has to be found by run_check before
 * install_update can get past its first test, so the install tests begin with a check.
 */
#include "updater/updater.h"

#include <malloc.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <thread>

#include "testing/temp_dir.h"
#include "updater/commands.h"
#include "updater/https_fixture.h"
#include "updater/test_archive.h"
#include "updater/test_signer.h"
#include "updater/test_tree.h"

namespace updater {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::HttpsFixture;
using testing_support::make_tar_gz;
using testing_support::read_tree;
using testing_support::SignOptions;
using testing_support::TarEntry;
using testing_support::TestSigner;
using testing_support::to_base64;

// Each entry tests one rule for a step from 1.3.0 to 1.4.0: 1.5.0 lies above the offer, v1.4.0 has
// a prefix and a trailing newline to strip, 1.3.1 has no date, 1.3.0 is the running version
// itself, and 1.3.5 lies in the range but is a draft. Notes remain for 1.4.0 and 1.3.1.
const char* kReleaseList = R"([
  {"tag_name": "1.5.0", "body": "later", "draft": false, "prerelease": false, "published_at": "2026-06-01T00:00:00Z"},
  {"tag_name": "v1.4.0", "body": "Faster sync\n", "draft": false, "prerelease": false, "published_at": "2026-05-01T10:00:00Z"},
  {"tag_name": "1.3.1", "body": "Fixes", "draft": false, "prerelease": false, "published_at": null},
  {"tag_name": "1.3.0", "body": "current", "draft": false, "prerelease": false},
  {"tag_name": "1.3.5", "body": "unfinished", "draft": true, "prerelease": false}
])";

// What the updater told the windows and standard error.
class Recorder {
 public:
  // The arrival time is kept so that a test can measure the spacing of the progress reports.
  struct Event {
    std::chrono::steady_clock::time_point at;
    json::Value status;
  };
  // Called from whichever thread runs the updater's operation, while the test's thread reads;
  // hence the mutex around both vectors.
  void emit(const json::Value& v) {
    std::lock_guard lock(mutex_);
    events_.push_back({std::chrono::steady_clock::now(), v});
    changed_.notify_all();
  }
  void log(std::string_view line) {
    std::lock_guard lock(mutex_);
    lines_.emplace_back(line);
  }
  // Returns a copy, so the test can walk through it while further events arrive.
  std::vector<Event> events() {
    std::lock_guard lock(mutex_);
    return events_;
  }
  std::vector<std::string> lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  std::vector<std::string> kinds() {
    std::vector<std::string> out;
    // Takes no lock itself: events() does, and std::mutex must not be locked twice by one thread.
    for (const auto& e : events()) out.push_back(e.status["phase"]["kind"].get<std::string>());
    return out;
  }
  // Waits (bounded) for an event whose phase is `kind`.
  bool wait_for(const std::string& kind) {
    // Looks through the events kept since the last clear(), so one that came before the call
    // counts as well. A test that waits for a second "checking" therefore has to clear first. It
    // reads events_ directly because the mutex is already held here.
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 20s, [&] {
      for (const auto& e : events_)
        if (e.status["phase"]["kind"] == kind) return true;
      return false;
    });
  }
  void clear() {
    std::lock_guard lock(mutex_);
    events_.clear();
    lines_.clear();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Event> events_;
  std::vector<std::string> lines_;
};

// A running 1.3.0 in a folder of its own, the update server, and its signer.
class UpdaterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(install_);
    write(install_ / "hourlark", "program 1.3.0", fs::perms(0755));
    write(install_ / "kelo", "kelo 1.3.0", fs::perms(0755));
    server_.put("releases", kReleaseList);
  }

  static void write(const fs::path& p, const std::string& text, fs::perms perms = fs::perms(0644)) {
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the permissions change.
    std::ofstream(p, std::ios::binary) << text;
    fs::permissions(p, perms);
  }

  UpdaterConfig config() {
    UpdaterConfig c;
    c.version = "1.3.0";
    c.manifest_url = server_.url("/latest.json");
    c.public_key = signer_.public_key_file();
    c.releases_url = server_.url("/repos/tamblewick/hourlark/releases?per_page=100");
    // Fixed, to match the one platform entry that publish writes, whatever machine runs the test.
    c.platform = "linux-x86_64";
    // Short limits, so that a server which hangs fails a check after about 1.5 s.
    c.manifest_timeouts = {.connect = 2s, .low_speed_window = 1s, .total = 1500ms};
    return c;
  }

  std::unique_ptr<Updater> make(UpdaterConfig c) {
    // The seams capture the fixture, so the Updater must not outlive it; the tests keep it in a
    // local variable.
    UpdaterSeams s;
    s.http = make_curl_client({.user_agent = "Hourlark/1.3.0", .ca_file = server_.ca_file()});
    s.emit = [this](const json::Value& v) { recorder_.emit(v); };
    s.log = [this](std::string_view line) { recorder_.log(line); };
    s.install_target = [this]() -> util::Result<InstallTarget, std::string> {
      return InstallTarget{install_, "hourlark"};
    };
    // Only notes the path, so a successful installation does not restart the test program. There
    // is no lock, so it is read after install_update has returned.
    s.restart = [this](const fs::path& exe) { restarted_ = exe; };
    // now_ is copied here: a test with its own clock has to set it before calling make.
    if (now_) s.now = now_;
    return std::make_unique<Updater>(std::move(c), std::move(s));
  }

  static std::string archive_of(const std::string& version) {
    return make_tar_gz(
        {{"hourlark", "program " + version, AE_IFREG, 0755}, {"kelo", "kelo " + version, AE_IFREG, 0755}});
  }

  // Offers `version` with `archive` at /NAME?QUERY, signed for `signed_version`.
  void publish(const std::string& version, const std::string& archive, const std::string& query = "",
               const std::string& signed_version = "", const TestSigner* signer = nullptr,
               const std::string& signed_bytes = "") {
    // The name has no query; `query` goes into the manifest's URL only, where it tells the server
    // how to send the file, such as "?truncate=40".
    const std::string name = "hourlark-" + version + ".tar.gz";
    server_.put(name, archive);
    // Signs the served archive under its own version unless told otherwise. `signed_bytes` gives a
    // signature over different data, `signed_version` a signed comment naming another version, and
    // `signer` a key the updater does not know.
    const std::string sig =
        (signer ? *signer : signer_)
            .sign(signed_bytes.empty() ? archive : signed_bytes,
                  {.trusted_comment = "timestamp:1700000000\tfile:" + name +
                                      "\tversion:" + (signed_version.empty() ? version : signed_version)});
    json::Value manifest = {
        {"version", version},
        {"notes", "Manifest notes"},
        {"pub_date", "2026-05-01T10:00:00Z"},
        {"platforms",
         {{"linux-x86_64",
           {{"url", server_.url("/" + name + query)}, {"signature", to_base64(sig.data(), sig.size())}}}}}};
    // Replaces the earlier manifest, so the last call decides what the next check is offered.
    server_.put("latest.json", json::dump(manifest));
  }

  std::vector<std::string> release_versions(Updater& u) {
    std::vector<std::string> out;
    auto s = u.snapshot();
    // Without an offer the list stays empty, so a comparison with expected versions fails instead
    // of reading a missing value.
    if (s && s->available)
      for (const auto& r : s->available->releases) out.push_back(r.version);
    return out;
  }

  HttpsFixture server_;
  TestSigner signer_;
  ::testing_support::TempDir tmp_;
  // Initialized from tmp_, which therefore has to be declared above it. It lies one level down, so
  // whatever is staged beside it still falls inside tmp_.
  fs::path install_ = tmp_.path() / "hourlark";
  Recorder recorder_;
  std::optional<fs::path> restarted_;
  // Empty means the real clock.
  std::function<std::chrono::steady_clock::time_point()> now_;
};

TEST_F(UpdaterTest, ACheckCollectsTheNotesBetweenTheRunningAndTheOfferedVersion) {
  publish("1.4.0", archive_of("1.4.0"));
  auto u = make(config());
  auto reply = commands::check_for_updates(*u);
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ((*reply)["phase"], json::Value({{"kind", "idle"}}));
  EXPECT_EQ((*reply)["available"]["version"], "1.4.0");
  EXPECT_EQ(release_versions(*u), (std::vector<std::string>{"1.4.0", "1.3.1"}));
  EXPECT_EQ((*reply)["available"]["releases"][0]["notes"], "Faster sync");
  EXPECT_EQ((*reply)["error"], nullptr);
  // The notes are fetched within the same "checking" phase and add no event of their own.
  EXPECT_EQ(recorder_.kinds(), (std::vector<std::string>{"checking", "idle"}));
  EXPECT_TRUE(recorder_.lines().empty());

  // The same offer again: the notes are kept, the list is not fetched again.
  const auto requests = server_.requests().size();
  u->run_check(false);
  EXPECT_EQ(release_versions(*u), (std::vector<std::string>{"1.4.0", "1.3.1"}));
  // The version equals the one in the status, so check_for_update takes the notes from there.
  EXPECT_EQ(server_.requests().size(), requests + 1) << "only the manifest";

  // The list refused: the manifest's note stands in, and the check succeeds.
  publish("1.4.1", archive_of("1.4.1"));
  // 1.4.1 is not the version shown so far, so the list is requested again and this answer is met.
  server_.control("releases.status", "403");
  u->run_check(true);
  auto s = u->snapshot();
  ASSERT_TRUE(s && s->available);
  EXPECT_EQ(s->available->releases, (std::vector<ReleaseNote>{{"1.4.1", std::nullopt, "Manifest notes"}}));
  EXPECT_EQ(s->error, std::nullopt);
  EXPECT_EQ(recorder_.lines(),
            (std::vector<std::string>{"fetching release notes failed: the release list answered HTTP 403"}));
}

// The offered version equals the running 1.3.0, so the check succeeds and leaves nothing to
// install.
TEST_F(UpdaterTest, NothingToInstallWithoutAnOffer) {
  publish("1.3.0", archive_of("1.3.0"));
  auto u = make(config());
  EXPECT_EQ(u->install_update(), std::unexpected(std::string("There's no update to install.")));
  // The missing offer is noticed before the phase is claimed, so no status is sent.
  EXPECT_TRUE(recorder_.events().empty());
  u->run_check(true);
  auto s = u->snapshot();
  ASSERT_TRUE(s);
  EXPECT_EQ(s->available, std::nullopt);
  EXPECT_EQ(u->install_update(), std::unexpected(std::string("There's no update to install.")));
}

// Each case is offered normally by the check and fails during the installation; afterwards the
// temporary folder must compare equal to its state before.
TEST_F(UpdaterTest, RefusedArchivesLeaveTheInstallFolderAsItWas) {
  const std::string good = archive_of("1.4.0");
  TestSigner stranger;
  struct Case {
    const char* name;
    std::function<void()> publish;
    // Left empty where the exact text is not pinned down; then only the common prefix is checked.
    std::string error;
  };
  // In the first case the signature covers the archive plus one more byte. In the fourth,
  // signature and archive agree with each other, and what gives it away is the signed comment
  // naming 1.3.5 where the manifest says 1.4.0.
  const Case cases[] = {
      {"bad signature", [&] { publish("1.4.0", good, "", "", nullptr, good + "x"); },
       "the signature does not match the downloaded archive"},
      {"another key", [&] { publish("1.4.0", good, "", "", &stranger); }, ""},
      {"truncated download", [&] { publish("1.4.0", good, "?truncate=40"); }, ""},
      {"older signed archive", [&] { publish("1.4.0", archive_of("1.3.5"), "", "1.3.5"); },
       "the signed archive is version 1.3.5, not the offered 1.4.0"},
      {"refused download",
       [&] {
         publish("1.4.0", good, "?nothing");
         server_.control("hourlark-1.4.0.tar.gz.status", "404");
       },
       "the download answered HTTP 404"},
  };
  // Reads the parent of the install folder, so a staged file left beside it would show up as well.
  const auto before = read_tree(tmp_.path());
  for (const auto& c : cases) {
    // Resets the 404 that a case may have set, so that the cases do not depend on their order.
    server_.clear_control("hourlark-1.4.0.tar.gz.status");
    c.publish();
    auto u = make(config());
    u->run_check(true);
    // Drops the events and lines of the check, so that the log must hold the installation's
    // failure alone.
    recorder_.clear();
    auto r = u->install_update();
    ASSERT_FALSE(r) << c.name;
    EXPECT_TRUE(r.error().starts_with("Couldn't install the update: ")) << r.error();
    if (!c.error.empty()) {
      EXPECT_EQ(r.error(), "Couldn't install the update: " + c.error) << c.name;
    }
    auto s = u->snapshot();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->phase, UpdatePhase::idle()) << c.name;
    EXPECT_EQ(s->error, r.error()) << c.name;
    ASSERT_TRUE(s->available) << c.name;  // the user can try again
    EXPECT_EQ(recorder_.lines(), std::vector<std::string>{r.error()}) << c.name;
    // The last event must bring the windows back from "downloading" or "installing", or they would
    // show a running installation.
    EXPECT_EQ(recorder_.events().back().status["phase"]["kind"], "idle") << c.name;
    EXPECT_EQ(read_tree(tmp_.path()), before) << c.name;
    EXPECT_EQ(restarted_, std::nullopt);
  }
}

// The key id in the signature is compared before the request for the archive, so the error can
// name the key and the server sees no download.
TEST_F(UpdaterTest, AnotherKeyIsNamedByItsKeyId) {
  TestSigner stranger;
  publish("1.4.0", archive_of("1.4.0"), "", "", &stranger);
  auto u = make(config());
  u->run_check(true);
  auto r = u->install_update();
  ASSERT_FALSE(r);
  EXPECT_TRUE(
      r.error().starts_with("Couldn't install the update: the update was signed with another key (key id "))
      << r.error();
  // Refused before anything was downloaded.
  for (const auto& path : server_.requests()) EXPECT_NE(path, "/hourlark-1.4.0.tar.gz");
}

TEST_F(UpdaterTest, ASlowDownloadReportsProgressThenInstallsAndAsksForTheRestart) {
  std::string payload(4 << 20, '\0');
  // Random bytes hardly compress, so the archive stays near 4 MiB and the rate below gives a known
  // duration. The fixture's signer has already called sodium_init.
  randombytes_buf(payload.data(), payload.size());
  const std::string archive = make_tar_gz({{"hourlark", "program 1.4.0", AE_IFREG, 0755},
                                           {"kelo", "kelo 1.4.0", AE_IFREG, 0755},
                                           {"blob", payload}});
  ASSERT_GT(archive.size(), 4000000u) << "incompressible";
  const auto rate = archive.size() / 2;  // about 2 s
  publish("1.4.0", archive, "?rate=" + std::to_string(rate));
  auto u = make(config());
  u->run_check(true);
  recorder_.clear();

  auto reply = commands::install_update(*u);
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(*reply, nullptr);

  auto events = recorder_.events();
  // At the least the starting event, two progress reports and "installing".
  ASSERT_GE(events.size(), 4u);
  // Sent by try_begin before the request, when the length is still unknown.
  EXPECT_EQ(events.front().status["phase"],
            json::Value({{"kind", "downloading"}, {"downloaded", 0}, {"total", nullptr}}));
  EXPECT_EQ(events.back().status["phase"]["kind"], "installing");
  // The event before "installing" is the completing piece, which must carry the full size however
  // soon it follows the report before it.
  const auto& last = events[events.size() - 2].status["phase"];
  EXPECT_EQ(last["kind"], "downloading");
  EXPECT_EQ(last["downloaded"], archive.size());
  EXPECT_EQ(last["total"], archive.size());
  // Progress about every 150 ms over about 2 s (more on a slow machine), the
  // completing piece always reported.
  const std::size_t progress = events.size() - 2;
  const auto span = events[events.size() - 2].at - events.front().at;
  EXPECT_GE(span, 1500ms);
  EXPECT_GE(progress, 6u);
  // For a span of 2 s this allows 13 + 2 = 15 reports: one per full interval, one for the
  // completing piece and one to spare.
  EXPECT_LE(progress, static_cast<std::size_t>(span / 150ms) + 2);
  // Compares neighbouring progress reports and leaves out the first one and the completing piece,
  // which may follow at once. With 10 events it checks events 2 to 7. The bound is below 150 ms
  // because the recorder stamps an event after the throttle has read its own clock: reports
  // decided at 150 and 300 ms but stamped at 190 and 300 ms are 110 ms apart.
  for (std::size_t i = 2; i + 2 < events.size(); ++i)
    EXPECT_GE(events[i].at - events[i - 1].at, 100ms) << "event " << i;

  EXPECT_EQ(restarted_, install_ / "hourlark");
  auto tree = read_tree(tmp_.path());
  // read_tree writes the mode in decimal before the content, so this checks the permission bits
  // along with the new program.
  EXPECT_EQ(tree["hourlark/hourlark"], std::to_string(S_IFREG | 0755) + ":program 1.4.0");
  EXPECT_EQ(tree.size(), 4u) << "the folder and its three files, nothing beside";
  auto s = u->snapshot();
  ASSERT_TRUE(s);
  // A finished installation does not go back to idle; the program is expected to restart from
  // here.
  EXPECT_EQ(s->phase, UpdatePhase::installing());
}

TEST_F(UpdaterTest, AHungManifestServerFailsTheCheckAndTheNextCheckWorks) {
  publish("1.4.0", archive_of("1.4.0"));
  server_.control("latest.json.hang", "1");
  auto u = make(config());

  auto started = std::chrono::steady_clock::now();
  // Runs on a second thread, since the check blocks until its time limit. The future is declared
  // after `u`, and its destructor waits for the check, so `u` outlives the check even if an
  // assertion returns early.
  auto check = std::async(std::launch::async, [&] { return commands::check_for_updates(*u); });
  ASSERT_TRUE(recorder_.wait_for("checking"));
  // Meanwhile: nothing pending to install, and a second check answers at once.
  EXPECT_EQ(u->install_update(), std::unexpected(std::string("There's no update to install.")));
  auto busy = commands::check_for_updates(*u);
  ASSERT_TRUE(busy);
  // run_check returned without doing anything, and the reply shows the state of the check still
  // under way.
  EXPECT_EQ((*busy)["phase"]["kind"], "checking");

  auto reply = check.get();
  ASSERT_TRUE(reply) << reply.error();
  // The limit is 1.5 s; the wide margin is for slow machines.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
  const std::string error = (*reply)["error"].get<std::string>();
  EXPECT_TRUE(error.starts_with("Couldn't check for updates: ")) << error;
  EXPECT_EQ((*reply)["phase"]["kind"], "idle");
  ASSERT_EQ(recorder_.lines().size(), 1u);
  EXPECT_TRUE(recorder_.lines()[0].starts_with("update check failed: ")) << recorder_.lines()[0];

  server_.clear_control("latest.json.hang");
  reply = commands::check_for_updates(*u);
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ((*reply)["error"], nullptr);
  EXPECT_EQ((*reply)["available"]["version"], "1.4.0");

  // Now an offer is pending: an install during a check is refused as busy.
  server_.control("latest.json.hang", "1");
  // Cleared before the check starts: its "checking" event may come at once.
  recorder_.clear();
  check = std::async(std::launch::async, [&] { return commands::check_for_updates(*u); });
  ASSERT_TRUE(recorder_.wait_for("checking"));
  // The offer of the last successful check stays in place while a new check runs, so
  // install_update gets past its first test and is refused by try_begin.
  EXPECT_EQ(u->install_update(),
            std::unexpected(std::string("An update check or install is already running.")));
  (void)check.get();  // waited for only: the refused install is what this test asks about
}

TEST_F(UpdaterTest, AFailedBackgroundCheckStaysOutOfTheStatus) {
  server_.control("latest.json.status", "500");
  auto u = make(config());
  u->run_check(false);
  auto s = u->snapshot();
  ASSERT_TRUE(s);
  EXPECT_EQ(s->error, std::nullopt);
  // The failure is logged although the user didn't ask for the check; just the status stays free
  // of it.
  EXPECT_EQ(recorder_.lines(),
            std::vector<std::string>{"update check failed: the update manifest answered HTTP 500"});
  u->run_check(true);
  EXPECT_EQ(u->snapshot()->error, "Couldn't check for updates: the update manifest answered HTTP 500");
}

TEST_F(UpdaterTest, AFailedCheckWithdrawsTheEarlierOffer) {
  publish("1.4.0", archive_of("1.4.0"));
  auto u = make(config());
  u->run_check(false);
  ASSERT_TRUE(u->snapshot()->available);
  server_.control("latest.json.status", "500");
  // Both kinds of check are tried, since the offer has to go whether or not the failure is shown
  // to the user.
  for (bool report : {false, true}) {
    u->run_check(report);
    auto s = u->snapshot();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->available, std::nullopt) << report;
    EXPECT_EQ(u->install_update(), std::unexpected(std::string("There's no update to install."))) << report;
  }
}

// A server that sends the archive four bytes a second: slower than any
// download that could finish, yet never silent.
class TricklingDownloadTest : public UpdaterTest {
 protected:
  void SetUp() override {
    UpdaterTest::SetUp();
    // At this rate even a small archive takes far longer than the tests wait, while bytes keep
    // coming.
    publish("1.4.0", archive_of("1.4.0"), "?rate=4&piece=4");
  }
};

TEST_F(TricklingDownloadTest, CancellingEndsTheDownloadAtOnce) {
  auto c = config();
  // Both limits lie far beyond the test's wait of 60 s, so that just the cancellation can end the
  // download in time.
  c.download_timeouts = {.low_speed_window = 1h, .total = 1h};
  auto u = make(c);
  u->run_check(false);
  recorder_.clear();
  auto install = std::async(std::launch::async, [&] { return u->install_update(); });
  // Cancelling earlier could end the operation before it has claimed its phase; the event shows
  // that the download has begun.
  ASSERT_TRUE(recorder_.wait_for("downloading"));
  u->cancel_transfers();
  ASSERT_EQ(install.wait_for(60s), std::future_status::ready) << "the download was not cut short";
  EXPECT_EQ(install.get(),
            std::unexpected(std::string("Couldn't install the update: the program is shutting down")));
  // Later requests end at once too.
  u->run_check(true);
  // The flag stays set after the first cancellation, so a new request meets it as well.
  EXPECT_EQ(u->snapshot()->error, "Couldn't check for updates: the program is shutting down");
}

TEST_F(TricklingDownloadTest, ATrickleBelowTheLowSpeedLimitFailsTheDownload) {
  auto c = config();
  // The total limit is kept far away, so the failure has to come from the speed rule; the text
  // expected below is libcurl's own.
  c.download_timeouts = {.low_speed_window = 1s, .total = 1h};  // the default byte rate
  auto u = make(c);
  u->run_check(false);
  auto r = u->install_update();
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("Couldn't install the update: Operation too slow")) << r.error();
}

// Hands out 64 KiB pieces until the updater stops taking them, noting how
// far the heap grew meanwhile.
class EndlessClient final : public HttpClient {
 public:
  explicit EndlessClient(std::string manifest) : manifest_(std::move(manifest)) {}
  util::Result<HttpResponse, std::string> get(const HttpRequest& r) override {
    if (r.url == "manifest") return HttpResponse{200, manifest_};
    // The release list ends here; the updater logs that and uses the manifest's notes, so the
    // check still succeeds.
    if (r.url != "archive") return HttpResponse{404, ""};
    const std::string piece(64 << 10, 'x');
    // Measured after the piece was allocated, so that the piece itself doesn't count as growth.
    const auto base = mallinfo2().uordblks;
    // Bounded at twice the limit, so a client whose pieces are taken without end still finishes
    // and the test fails instead of hanging.
    for (std::uint64_t sent = 0; sent <= 2 * r.max_body; sent += piece.size()) {
      if (!r.on_piece(piece, std::nullopt)) return std::unexpected("the transfer was stopped");
      const auto now = mallinfo2().uordblks;
      // Compared first because both numbers are unsigned: a heap smaller than at the start would
      // wrap to a huge growth.
      if (now > base) peak_growth = std::max(peak_growth, now - base);
    }
    return HttpResponse{200, ""};  // the updater never stopped taking pieces
  }
  std::size_t peak_growth = 0;

 private:
  std::string manifest_;
};

TEST(EndlessDownload, GoesToDiskAndStopsAtTheArchiveLimit) {
  TestSigner signer;
  ::testing_support::TempDir tmp;
  UpdaterConfig config;
  config.version = "1.3.0";
  config.manifest_url = "manifest";
  config.public_key = signer.public_key_file();
  // 64 MiB is 67108864 bytes, or 1024 pieces of 64 KiB; piece 1025 is the first to go over and is
  // refused.
  config.max_archive_bytes = 64 << 20;
  auto client = std::make_shared<EndlessClient>(json::dump(json::Value{
      {"version", "1.4.0"},
      {"platforms", {{config.platform, {{"url", "archive"}, {"signature", signer.sign("x")}}}}}}));
  UpdaterSeams s;
  s.http = client;
  s.log = [](std::string_view) {};
  s.install_target = [&]() -> util::Result<InstallTarget, std::string> {
    return InstallTarget{tmp.path() / "hourlark", "hourlark"};
  };
  // The install folder sits inside tmp, so the archive is staged in tmp itself, where the last
  // check counts the entries.
  fs::create_directory(tmp.path() / "hourlark");
  Updater u(config, s);
  u.run_check(true);
  ASSERT_TRUE(u.snapshot()->available);
  EXPECT_EQ(u.install_update(),
            std::unexpected(std::string(
                "Couldn't install the update: the update archive is larger than 67108864 bytes")));
  // 8 MiB leaves room for ordinary allocations yet is far below the 64 MiB that were taken.
  EXPECT_LT(client->peak_growth, std::size_t{8} << 20) << "the archive was kept in memory";
  EXPECT_EQ(std::distance(fs::directory_iterator(tmp.path()), fs::directory_iterator()), 1)
      << "nothing staged is left behind";
}

// Needs a folder that belongs to another user. Run as root, the test gives its own folder away to
// user 65534; otherwise it names /usr/bin, which is not touched because the refusal comes before
// the download.
TEST_F(UpdaterTest, APackageInstallIsRefusedBeforeDownloading) {
  publish("1.4.0", archive_of("1.4.0"));
  fs::path dir = install_;
  if (::geteuid() == 0)
    ASSERT_EQ(::chown(dir.c_str(), 65534, 65534), 0);
  else
    dir = "/usr/bin";
  auto c = config();
  Updater packaged(c,
                   UpdaterSeams{.http = make_curl_client({.user_agent = "t", .ca_file = server_.ca_file()}),
                                .install_target = [&]() -> util::Result<InstallTarget, std::string> {
                                  return InstallTarget{dir, "hourlark"};
                                },
                                .log = [](std::string_view) {}});
  packaged.run_check(true);
  auto r = packaged.install_update();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Couldn't install the update: Hourlark is installed in " + dir.string() +
                           ", which this user can't change; update it through your package manager");
  for (const auto& path : server_.requests()) EXPECT_NE(path, "/hourlark-1.4.0.tar.gz");
}

TEST_F(UpdaterTest, TheFocusRuleAsksTheUpdaterThreadForACheckAfterFiveMinutes) {
  publish("1.4.0", archive_of("1.4.0"));
  // Atomic, because the updater thread reads the clock through now_ while the test moves it.
  std::atomic<std::int64_t> offset_s{0};
  const auto start = std::chrono::steady_clock::now();
  // Reads the real clock once; from then on time moves just when the test changes the offset.
  now_ = [&] { return start + std::chrono::seconds(offset_s.load()); };
  auto c = config();
  // The schedule runs on the real clock, so an hour keeps the timer out of the test and leaves the
  // focus rule as the one source of checks.
  c.first_check = 1h;
  auto u = make(c);
  // Declared after `u`, so on an early return the thread is stopped and joined before the Updater
  // is destroyed.
  std::jthread thread([&](std::stop_token st) { u->run_thread(st); });

  // 200 s after construction is below the 300 s of the focus interval, so no check is asked for;
  // 400 s is above it.
  offset_s = 200;
  u->check_on_focus();
  offset_s = -50;  // a clock that reads earlier than the last start
  u->check_on_focus();
  offset_s = 400;
  u->check_on_focus();
  ASSERT_TRUE(recorder_.wait_for("idle"));
  EXPECT_EQ(recorder_.kinds(), (std::vector<std::string>{"checking", "idle"}));
  // The check moved the last start to 400 s: 600 s is too early again.
  offset_s = 600;
  u->check_on_focus();
  thread.request_stop();
  // Joined before the events are counted, so a check wrongly begun for 600 s would have ended and
  // been recorded.
  thread.join();
  EXPECT_EQ(recorder_.kinds(), (std::vector<std::string>{"checking", "idle"}));
}

TEST_F(UpdaterTest, StoppingTheThreadCutsAHungCheckShort) {
  server_.control("latest.json.hang", "1");
  auto c = config();
  // The first wait is over at once, so the thread goes straight into the hanging request.
  c.first_check = 0ms;
  // Both time limits are far above the 5 s allowed below, so the stop request has to be what ends
  // the check.
  c.manifest_timeouts.total = 60s;
  c.manifest_timeouts.low_speed_window = 60s;
  auto u = make(c);
  std::jthread thread([&](std::stop_token st) { u->run_thread(st); });
  ASSERT_TRUE(recorder_.wait_for("checking"));
  const auto asked = std::chrono::steady_clock::now();
  thread.request_stop();
  thread.join();
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 5s);
}

// The throttle against an injected clock: a client that answers the manifest
// and then hands out the archive's pieces at chosen instants.
class PiecesClient final : public HttpClient {
 public:
  struct Piece {
    std::chrono::milliseconds at;
    std::size_t size;
  };
  // The clock belongs to the test and has to outlive the client, which writes each piece's instant
  // into it.
  PiecesClient(std::string manifest, std::vector<Piece> pieces, std::optional<std::uint64_t> total,
               std::chrono::milliseconds* clock)
      : manifest_(std::move(manifest)), pieces_(std::move(pieces)), total_(total), clock_(clock) {}
  util::Result<HttpResponse, std::string> get(const HttpRequest& r) override {
    if (r.url == "manifest") return HttpResponse{200, manifest_};
    if (r.url != "archive") return HttpResponse{404, ""};
    // The clock is set before the piece is handed over, because the updater reads it inside
    // on_piece.
    for (const auto& p : pieces_) {
      *clock_ = p.at;
      r.on_piece(std::string(p.size, 'x'), total_);
    }
    // Ends in an error even when the announced length was reached, so the run stops before the
    // signature check and just the progress phases matter.
    return std::unexpected("cut off");
  }

 private:
  std::string manifest_;
  std::vector<Piece> pieces_;
  std::optional<std::uint64_t> total_;
  std::chrono::milliseconds* clock_;
};

TEST(ProgressThrottle, ReportsAtMostEvery150MsAndAlwaysTheCompletingPiece) {
  struct Case {
    const char* name;
    std::optional<std::uint64_t> total;
    std::vector<PiecesClient::Piece> pieces;
    std::vector<std::string> phases;
  };
  const std::string start = R"({"kind":"downloading","downloaded":0,"total":null})";
  // The throttle starts at 0 ms. With a length of 400, the pieces at 10 and 149 ms are too early,
  // 150 ms reports 300 bytes, and 200 ms reports 400 because it completes the download. Without a
  // length, 160 ms reports 200 bytes, 200 ms is too soon after it, and 320 ms reports 400. In the
  // last case -5 ms lies before the start, 100 ms is too early, and 200 of 1000 bytes complete
  // nothing.
  const Case cases[] = {
      {"announced length",
       400,
       {{10ms, 100}, {149ms, 100}, {150ms, 100}, {200ms, 100}},
       {start, R"({"kind":"downloading","downloaded":300,"total":400})",
        R"({"kind":"downloading","downloaded":400,"total":400})"}},
      {"no length: no forced last report",
       std::nullopt,
       {{100ms, 100}, {160ms, 100}, {200ms, 100}, {320ms, 100}},
       {start, R"({"kind":"downloading","downloaded":200,"total":null})",
        R"({"kind":"downloading","downloaded":400,"total":null})"}},
      {"clock reading earlier", 1000, {{-5ms, 100}, {100ms, 100}}, {start}},
  };
  TestSigner signer;
  UpdaterConfig config;
  config.version = "1.3.0";
  config.manifest_url = "manifest";
  config.public_key = signer.public_key_file();
  const std::string manifest = json::dump(
      json::Value{{"version", "1.4.0"},
                  {"platforms", {{config.platform, {{"url", "archive"}, {"signature", signer.sign("x")}}}}}});
  for (const auto& c : cases) {
    ::testing_support::TempDir tmp;
    // Starts at 0 for each case and is declared before the Updater, whose clock and client both
    // refer to it.
    std::chrono::milliseconds clock{0};
    std::vector<std::string> phases;
    UpdaterSeams s;
    s.http = std::make_shared<PiecesClient>(manifest, c.pieces, c.total, &clock);
    s.now = [&] { return std::chrono::steady_clock::time_point{} + clock; };
    // Keeps the dumped phase as text, so the expected strings must match in the order of their
    // keys too.
    s.emit = [&](const json::Value& v) { phases.push_back(json::dump(v["phase"])); };
    s.log = [](std::string_view) {};
    s.install_target = [&]() -> util::Result<InstallTarget, std::string> {
      return InstallTarget{tmp.path(), "hourlark"};
    };
    Updater u(config, s);
    u.run_check(true);
    ASSERT_TRUE(u.snapshot()->available) << c.name;
    // Drops the phases of the check; the next one recorded is the starting "downloading" from
    // try_begin.
    phases.clear();
    EXPECT_EQ(u.install_update(), std::unexpected(std::string("Couldn't install the update: cut off")))
        << c.name;
    phases.pop_back();  // back to idle
    EXPECT_EQ(phases, c.phases) << c.name;
  }
}

}  // namespace
}  // namespace updater
