#include "app/shutdown.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "app/app.h"
#include "app/main_loop.h"
#include "rpc_server/server.h"
#include "testing/temp_dir.h"
#include "updater/updater.h"

namespace {

using namespace std::chrono_literals;

// A manifest server that never answers: each request waits until it is
// cancelled (or gives up after a minute, so that a fault fails the test
// instead of hanging it).
class SilentServer final : public updater::HttpClient {
 public:
  util::Result<updater::HttpResponse, std::string> get(const updater::HttpRequest& r) override {
    waiting = true;
    const auto give_up = std::chrono::steady_clock::now() + 60s;
    while (!(r.cancel && r.cancel->load())) {
      if (std::chrono::steady_clock::now() > give_up) return std::unexpected("never cancelled");
      std::this_thread::sleep_for(5ms);
    }
    return std::unexpected("cancelled");
  }
  std::atomic<bool> waiting{false};
};

// A public key line (random bytes in the right shape): checks only parse it.
constexpr const char* kKey = "RWSCcl9B0Jts3m+wunFz+Qh8DkfLDRj5uC+HE2GaM649ee7GiEZsVznV";

TEST(ShutDown, CutsTheUpdatersTransfersBeforeWaitingForTheWindowsTasks) {
  testing_support::TempDir dir;
  setenv("XDG_CONFIG_HOME", dir.file("config").c_str(), 1);
  setenv("HOME", dir.path().c_str(), 1);
  auto loop = lib::make_headless_loop();
  auto state = AppState::open(dir.path() / "data");
  ASSERT_TRUE(state) << state.error();
  auto app = std::make_shared<lib::App>(std::move(*state), (dir.path() / "data").string(), *loop);

  updater::UpdaterConfig config;
  config.version = "1.3.0";
  config.manifest_url = "manifest";
  config.public_key = kKey;
  auto server = std::make_shared<SilentServer>();
  app->updater = std::make_shared<updater::Updater>(
      config, updater::UpdaterSeams{.http = server, .log = [](std::string_view) {}});

  // A web command's task that waits in a check, as the windows' task runtime
  // would run it; the windows' end joins it.
  std::thread task([&] { app->updater->run_check(true); });
  while (!server->waiting) std::this_thread::sleep_for(5ms);
  lib::shut_down(*app, nullptr, [&] { task.join(); });

  auto status = app->updater->snapshot();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->error, "Couldn't check for updates: cancelled");
}

}  // namespace
