/*
 * Drives SidecarClient against real child processes: the program at HOURLARK_ML_PATH in one test,
 * shell scripts written to a temporary directory in others, and no program at all where only the
 * refusal or the back-off matters. Back-off runs on a clock that the tests step by hand, while
 * reply time-outs still pass in real time, mostly shortened. The tests read the outcome from the
 * error text together with the client's running, failures and retry_at state, since a failure has
 * to change them in step.
 */
#include "ai/sidecar/sidecar_client.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>

#include "ai/testing/fake_sidecar.h"
#include "testing/temp_dir.h"

namespace ai::sidecar {
namespace {

using namespace std::chrono_literals;
using testing_support::reply_with;
using testing_support::TempDir;
using testing_support::write_fake_sidecar;

// A clock the test moves by hand, for the back-off.
struct ManualClock {
  Clock::time_point at = Clock::time_point{} + 1000h;
  // The returned function points back at this object, so the clock must stay in place and outlive
  // the client; the tests declare it first for that reason.
  std::function<Clock::time_point()> fn() {
    return [this] { return at; };
  }
};

Options options_for(std::filesystem::path exe, ManualClock& clock) {
  Options o;
  o.executable = std::move(exe);
  // With the default 20 ms per second, a 90 s classify call waits 1.8 s, while capabilities keep
  // their full 15 s.
  o.wait_for = [](std::string_view method, unsigned s) { return testing_support::short_waits(method, s); };
  o.now = clock.fn();
  return o;
}

TEST(SidecarClient, TalksToTheRealSidecar) {
  ManualClock clock;
  SidecarClient client(options_for(HOURLARK_ML_PATH, clock));

  auto caps = client.capabilities();
  ASSERT_TRUE(caps) << caps.error();
  EXPECT_EQ(caps->version, "1");
  EXPECT_EQ(caps->llm, "unsupportedOS");
  EXPECT_TRUE(caps->embed);
  EXPECT_TRUE(client.running());
  EXPECT_GT(client.pid(), 0);

  json::Value params = json::Value::object();
  params["texts"] = json::Value::array({"Code 100%: \"main.cpp\""});
  // The factor 50 cancels the shortening: 15 * 50 seconds at 20 ms each is 15 s of real time,
  // which a real model may need.
  auto embedded = client.call("embed", params, kEmbedTimeout * 50);
  ASSERT_TRUE(embedded) << embedded.error();
  const auto& vector = (*embedded)["vectors"][0];
  EXPECT_EQ(vector.size(), caps->embed_dimension);

  // An error reply fails that call only: the child stays and nothing counts.
  json::Value predict = json::Value::object();
  // The path does not exist, so the sidecar replies with an error instead of predicting.
  predict["model"] = "/nonexistent/category.mlmodelc";
  predict["texts"] = json::Value::array({"x"});
  auto failed = client.call("personal_predict", predict, kPredictTimeout * 50);
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().starts_with("personal_predict: ")) << failed.error();
  EXPECT_TRUE(client.running());
  EXPECT_EQ(client.failures(), 0u);

  client.stop();
  EXPECT_FALSE(client.running());
  EXPECT_EQ(client.pid(), 0);
}

TEST(SidecarClient, WithoutTheProgramEveryStartSaysSo) {
  ManualClock clock;
  Options o;
  o.now = clock.fn();
  SidecarClient client(std::move(o));
  EXPECT_FALSE(client.has_executable());
  // The second round shows that a missing program starts no back-off: otherwise the message would
  // change to the one about restarting.
  for (int i = 0; i < 2; ++i) {
    auto r = client.ensure_running();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "the ML sidecar is not bundled with this build");
  }
  auto call = client.call("embed", json::Value::object(), 1);
  ASSERT_FALSE(call);
  EXPECT_EQ(call.error(), "sidecar is not running");
}

TEST(SidecarClient, RefusesAnotherProtocolAndBacksOff) {
  TempDir dir;
  std::string caps = testing_support::kFakeCapabilities;
  // 13 is the length of "version":"1" with its quotes, so only the version changes and the rest
  // still decodes.
  caps.replace(caps.find("\"version\":\"1\""), 13, "\"version\":\"2\"");
  auto exe = write_fake_sidecar(dir.path() / "v2", {}, caps);
  ManualClock clock;
  SidecarClient client(options_for(exe, clock));

  auto r = client.ensure_running();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "sidecar speaks protocol 2, expected 1");
  EXPECT_FALSE(client.running());
  EXPECT_EQ(client.failures(), 1u);

  // The first failure sets a delay of 5 * 2 = 10 s. After 9 s the start is refused, and the
  // refusal itself is not counted.
  clock.at += 9s;
  r = client.ensure_running();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "the ML sidecar is restarting after a failure");
  EXPECT_EQ(client.failures(), 1u);

  // At exactly 10 s the start is tried again, so the end of the delay belongs to the allowed time.
  // This second failure then sets 20 s, counted from the new time.
  clock.at += 1s;
  r = client.ensure_running();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "sidecar speaks protocol 2, expected 1");
  EXPECT_EQ(client.failures(), 2u);
  EXPECT_EQ(*client.retry_at(), clock.at + 20s);
}

TEST(SidecarClient, BackOffDoublesUpToTenMinutes) {
  ManualClock clock;
  Options o;
  o.now = clock.fn();
  SidecarClient client(std::move(o));
  // 5 * 2^n gives 320 at the sixth failure; the seventh would give 640 and is cut to 600.
  const int expected[] = {10, 20, 40, 80, 160, 320, 600, 600, 600};
  for (int seconds : expected) {
    client.note_failure();
    EXPECT_EQ(*client.retry_at() - clock.at, std::chrono::seconds(seconds)) << client.failures();
  }
}

TEST(SidecarClient, CapabilitiesThatDoNotDecodeStopTheChildAndCount) {
  TempDir dir;
  auto exe = write_fake_sidecar(dir.path() / "bad", {}, R"({"llm":"available","version":"1"})");
  ManualClock clock;
  SidecarClient client(options_for(exe, clock));
  auto r = client.ensure_running();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "missing field `embed`");
  EXPECT_FALSE(client.running());
  EXPECT_EQ(client.failures(), 1u);
  EXPECT_FALSE(client.stored_capabilities());
}

TEST(SidecarClient, ASilentMethodTimesOutAndStopsTheChild) {
  TempDir dir;
  // The shell's ":" does nothing, so the script reads the request, prints no reply and stays
  // alive.
  auto exe = write_fake_sidecar(dir.path() / "silent", {{"classify", ":"}});
  ManualClock clock;
  SidecarClient client(options_for(exe, clock));
  ASSERT_TRUE(client.ensure_running());
  auto r = client.call("classify", json::Value::object(), kClassifyTimeout);
  ASSERT_FALSE(r);
  // The message gives the seconds the caller asked for, not the shortened time really waited.
  EXPECT_EQ(r.error(), "classify timed out after 90s");
  EXPECT_FALSE(client.running());
  EXPECT_EQ(client.failures(), 1u);
  auto again = client.ensure_running();
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), "the ML sidecar is restarting after a failure");
  clock.at += 10s;
  EXPECT_TRUE(client.ensure_running());
  // A successful start clears the count, so the next failure begins again at 10 s.
  EXPECT_EQ(client.failures(), 0u);
}

TEST(SidecarClient, MatchesTheReplyByIdAndSkipsEverythingElse) {
  struct Case {
    const char* name;
    std::string handler;
    // Each case sets either the result or the error, and the loop below picks its checks by which
    // one is present.
    std::optional<std::string> result;  // compact JSON of the result
    std::optional<std::string> error;
  };
  // Capabilities took id 1, so embed is sent as id 2. In the first case the lines with ids -1, 2.0
  // and 999 must all be passed over, which shows that an id written as a fraction does not match.
  // An "e" that is null does not count as an error, so "r" is returned.
  const Case cases[] = {
      {"noise then the reply",
       "echo 'not json'; echo '[1,2]'; echo '{\"id\":-1,\"e\":\"bad line\"}'; "
       "printf '{\"id\":%s.0,\"r\":1}\\n' \"$id\"; echo '{\"id\":999,\"r\":2}'; " +
           reply_with(R"({"ok":true})"),
       R"({"ok":true})", std::nullopt},
      {"neither r nor e", "printf '{\"id\":%s}\\n' \"$id\"", "null", std::nullopt},
      {"e as text wins over r", "printf '{\"id\":%s,\"r\":1,\"e\":\"boom\"}\\n' \"$id\"", std::nullopt,
       "embed: boom"},
      {"e that is not text", "printf '{\"id\":%s,\"r\":5,\"e\":null}\\n' \"$id\"", "5", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    auto exe = write_fake_sidecar(dir.path() / "noisy", {{"embed", c.handler}});
    ManualClock clock;
    SidecarClient client(options_for(exe, clock));
    ASSERT_TRUE(client.ensure_running());
    auto r = client.call("embed", json::Value::object(), kEmbedTimeout);
    if (c.result) {
      ASSERT_TRUE(r) << r.error();
      EXPECT_EQ(json::dump(*r), *c.result);
    } else {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error(), *c.error);
      EXPECT_TRUE(client.running());
    }
  }
}

TEST(SidecarClient, AChildThatDiesMidCallOrBeforeAWriteLeavesTheProgramRunning) {
  TempDir dir;
  auto exe = write_fake_sidecar(dir.path() / "dying", {{"classify", "kill -9 $$"}});
  ManualClock clock;
  SidecarClient client(options_for(exe, clock));
  ASSERT_TRUE(client.ensure_running());
  // The long wait, 90 s of real time, keeps a time-out from being reported before the end of the
  // child's output is seen.
  auto r = client.call("classify", json::Value::object(), kClassifyTimeout * 50);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "the sidecar exited during classify");
  EXPECT_FALSE(client.running());
  EXPECT_EQ(client.failures(), 1u);

  // Killed from outside between calls: the write fails with the broken pipe
  // instead of raising SIGPIPE in this (default-disposition) test process.
  clock.at += 10s;
  ASSERT_TRUE(client.ensure_running());
  const pid_t pid = client.pid();
  ASSERT_EQ(::kill(pid, SIGKILL), 0);
  siginfo_t info{};
  // WNOWAIT waits until the child is dead but leaves it unreaped, so the client can still reap it
  // and the pid cannot pass to another process.
  ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT), 0);
  auto w = client.call("embed", json::Value::object(), kEmbedTimeout);
  ASSERT_FALSE(w);
  // Either the write meets the closed pipe or the end of the child's output is noticed first; the
  // order depends on the reader thread, so both texts are accepted.
  EXPECT_TRUE(w.error() == "could not write to the sidecar: Broken pipe (os error 32)" ||
              w.error() == "the sidecar exited during embed")
      << w.error();
  EXPECT_FALSE(client.running());

  // A dead child found at a start request is reaped and counted.
  clock.at += 1h;
  ASSERT_TRUE(client.ensure_running());
  ASSERT_EQ(::kill(client.pid(), SIGKILL), 0);
  ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(client.pid()), &info, WEXITED | WNOWAIT), 0);
  // The dead child is not replaced in the same call: its death counts as a failure, and the new
  // back-off refuses the start.
  auto restart = client.ensure_running();
  ASSERT_FALSE(restart);
  EXPECT_EQ(restart.error(), "the ML sidecar is restarting after a failure");
}

TEST(SidecarClient, AnOverlongReplyLineEndsTheChild) {
  TempDir dir;
  auto exe =
      write_fake_sidecar(dir.path() / "long", {{"embed", "head -c 5000 /dev/zero | tr '\\0' 'x'; echo"}});
  ManualClock clock;
  Options o = options_for(exe, clock);
  // The script prints 5000 characters on one line, well past this limit, so the reader gives up
  // although the script itself is still running.
  o.max_line = 1000;
  SidecarClient client(std::move(o));
  ASSERT_TRUE(client.ensure_running());
  auto r = client.call("embed", json::Value::object(), kEmbedTimeout * 50);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "the sidecar exited during embed");
  EXPECT_FALSE(client.running());
}

TEST(SidecarClient, RequestIdsRiseAcrossRestarts) {
  TempDir dir;
  // Answers embed with the id it was sent, so the test can read it.
  auto exe = write_fake_sidecar(dir.path() / "echo",
                                {{"embed", "printf '{\"id\":%s,\"r\":%s}\\n' \"$id\" \"$id\""}});
  ManualClock clock;
  SidecarClient client(options_for(exe, clock));
  ASSERT_TRUE(client.ensure_running());  // capabilities took id 1
  EXPECT_EQ(json::dump(*client.call("embed", json::Value::object(), 15)), "2");
  // Stopping keeps the id counter. The capabilities request of the second start takes id 3, which
  // leaves 4 for embed.
  client.stop();
  ASSERT_TRUE(client.ensure_running());  // id 3
  EXPECT_EQ(json::dump(*client.call("embed", json::Value::object(), 15)), "4");
}

}  // namespace
}  // namespace ai::sidecar
