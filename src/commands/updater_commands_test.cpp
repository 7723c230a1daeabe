/*
 * Runs the update commands from the program's own command set through a Dispatcher, against an app
 * over a temporary data directory and a fake code host in place of the network. The fixture's
 * call() plays both threads of the runtime: a background task runs on a thread that is joined at
 * once, and functions meant for the main thread wait in a queue drained after the dispatch. An
 * asynchronous command is therefore expected to have answered by the time call() returns.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include "app/main_loop.h"

#include <thread>

#include "app/app.h"
#include "commands/dispatcher.h"
#include "testing/temp_dir.h"
#include "updater/updater.h"

namespace {

// A code host that offers 1.4.0 and lists its release.
class OfferingHost final : public updater::HttpClient {
 public:
  util::Result<updater::HttpResponse, std::string> get(const updater::HttpRequest& r) override {
    // The manifest is built around the running platform's key, so the offer applies wherever the
    // test is run.
    if (r.url == "manifest")
      return updater::HttpResponse{200, R"({"version": "1.4.0", "platforms": {")" +
                                            std::string(updater::platform_key()) +
                                            R"(": {"url": "archive", "signature": "sig"}}})"};
    if (r.url == "releases")
      return updater::HttpResponse{
          200, R"([{"tag_name": "v1.4.0", "body": "New", "draft": false, "prerelease": false}])"};
    // Any other address gets a 404, the archive's included, so nothing can be downloaded from this
    // host.
    return updater::HttpResponse{404, ""};
  }
};

// A public key line (random bytes in the right shape): checks only parse it.
constexpr const char* kKey = "RWSCcl9B0Jts3m+wunFz+Qh8DkfLDRj5uC+HE2GaM649ee7GiEZsVznV";

class UpdaterCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_CONFIG_HOME", dir.file("config").c_str(), 1);
    setenv("HOME", dir.path().c_str(), 1);
    auto state = AppState::open(dir.path() / "data");
    ASSERT_TRUE(state) << state.error();
    app = std::make_shared<lib::App>(std::move(*state), (dir.path() / "data").string(), *loop);
  }

  commands::Answer call(const commands::Env& env, const std::string& name) {
    std::vector<std::function<void()>> main_queue;
    bool on_runtime_thread = false;
    commands::Runtime runtime{[&](std::function<void()> task) {
                                on_runtime_thread = true;
                                // Joining at once keeps the locals captured by reference alive for
                                // the task and gives the tests a fixed order.
                                std::thread(std::move(task)).join();
                              },
                              [&](std::function<void()> fn) { main_queue.push_back(std::move(fn)); }};
    commands::Dispatcher dispatcher(commands::command_set(), env, std::move(runtime));
    std::optional<commands::Answer> got;
    dispatcher.dispatch(name, json::Value::object(), [&](commands::Answer a) { got = std::move(a); });
    for (auto& fn : main_queue) fn();
    // The status must be answered without the runtime; the other two must go through it, even when
    // they end in an error.
    EXPECT_EQ(on_runtime_thread, name != "update_status") << name;
    EXPECT_TRUE(got) << name << " never answered";
    return got ? std::move(*got) : commands::Answer(std::unexpected(std::string("no answer")));
  }

  testing_support::TempDir dir;
  // Members are destroyed in reverse order, so the app goes before the loop it was given, and the
  // directory goes last.
  std::unique_ptr<lib::MainLoop> loop = lib::make_headless_loop();
  lib::AppHandle app;
};

TEST_F(UpdaterCommandsTest, TheUpdateCommandsReachTheProgramsUpdater) {
  std::vector<std::string> events;
  updater::UpdaterConfig config;
  // Older than the 1.4.0 on offer, so the check has something to find.
  config.version = "1.3.0";
  config.manifest_url = "manifest";
  config.releases_url = "releases";
  config.public_key = kKey;
  updater::UpdaterSeams seams;
  seams.http = std::make_shared<OfferingHost>();
  seams.emit = [&](const json::Value& v) { events.push_back(json::dump(v["phase"])); };
  app->updater = std::make_shared<updater::Updater>(config, seams);
  const commands::Env env{app, nullptr};

  auto status = call(env, "update_status");
  ASSERT_TRUE(status) << status.error();
  EXPECT_EQ(
      status->body,
      R"({"currentVersion":"1.3.0","phase":{"kind":"idle"},"available":null,"error":null,"setUp":true})");
  // Nothing has been checked yet, so there is no available version to install and the command
  // answers with an error.
  EXPECT_EQ(call(env, "install_update"), std::unexpected(std::string("There's no update to install.")));

  auto checked = call(env, "check_for_updates");
  ASSERT_TRUE(checked) << checked.error();
  EXPECT_EQ(checked->body,
            R"({"currentVersion":"1.3.0","phase":{"kind":"idle"},"available":{"version":"1.4.0","releases":)"
            R"([{"version":"1.4.0","publishedAt":null,"notes":"New"}]},"error":null,"setUp":true})");
  // The list spans all three calls: the status and the refused install emitted nothing, and the
  // check emitted its start and its return to idle.
  EXPECT_EQ(events, (std::vector<std::string>{R"({"kind":"checking"})", R"({"kind":"idle"})"}));
}

TEST_F(UpdaterCommandsTest, WithoutAnUpdaterTheCommandsAreNotAvailable) {
  const commands::Env env{app, nullptr};
  // The fixture leaves app->updater unset, so with_updater refuses before it reaches any command
  // body.
  for (const char* name : {"update_status", "check_for_updates", "install_update"})
    EXPECT_EQ(call(env, name), std::unexpected("Command " + std::string(name) + " is not available yet"));
}

}  // namespace
