#include "platform/linux/session_bus.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <string>

#include "testing/desktop_session.h"

namespace platform::linux_desktop {
namespace {

using testing_support::wait_until;

constexpr const char* kName = "org.example.Watched";
constexpr int kTimeoutMs = 2000;

// Takes `kName` on `bus`, as the shell or KWin do when they start.
bool take_name(SessionBus& bus) {
  auto reply = bus.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                        "RequestName", g_variant_new("(su)", kName, 0u), "(u)", kTimeoutMs);
  guint32 result = 0;
  if (reply) g_variant_get(reply->get(), "(u)", &result);
  return result == 1;  // DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER
}

// Gives `kName` up, as the shell or KWin do when they end.
bool give_up_name(SessionBus& bus) {
  return bus
      .call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ReleaseName",
            g_variant_new("(s)", kName), "(u)", kTimeoutMs)
      .has_value();
}

class NameOwnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing_support::has_program("dbus-daemon")) GTEST_SKIP() << "dbus-daemon is not installed";
    ASSERT_FALSE(daemon.address().empty());
    setenv("DBUS_SESSION_BUS_ADDRESS", daemon.address().c_str(), 1);
    bus = SessionBus::open();
    ASSERT_TRUE(bus);
  }

  testing_support::PrivateSessionBus daemon;
  std::unique_ptr<SessionBus> bus;
};

TEST_F(NameOwnerTest, NoneWhileNobodyOwnsTheName) {
  EXPECT_FALSE(NameOwner::watch(*bus, kName, kTimeoutMs, nullptr));
}

// The owner is followed through a restart: gone, then another connection;
// only the current owner counts as the sender of its messages.
TEST_F(NameOwnerTest, FollowsTheOwnerThroughARestart) {
  auto first = SessionBus::open();
  ASSERT_TRUE(first && take_name(*first));
  int changes = 0;
  auto owner = NameOwner::watch(*bus, kName, kTimeoutMs, [&] { ++changes; });
  ASSERT_TRUE(owner);
  EXPECT_EQ(owner->get(), first->unique_name());
  EXPECT_TRUE(owner->sent(first->unique_name().c_str()));
  EXPECT_FALSE(owner->sent(bus->unique_name().c_str()));
  EXPECT_FALSE(owner->sent(nullptr));

  ASSERT_TRUE(give_up_name(*first));
  ASSERT_TRUE(wait_until([&] {
    bus->dispatch_pending();
    return owner->get().empty();
  }));
  EXPECT_EQ(changes, 1);
  EXPECT_FALSE(owner->sent(first->unique_name().c_str())) << "nobody speaks for a name nobody owns";
  EXPECT_FALSE(owner->sent("")) << "not even an empty sender";

  auto second = SessionBus::open();
  ASSERT_TRUE(second && take_name(*second));
  ASSERT_TRUE(wait_until([&] {
    bus->dispatch_pending();
    return owner->get() == second->unique_name();
  }));
  EXPECT_EQ(changes, 2);
  EXPECT_TRUE(owner->sent(second->unique_name().c_str()));
  EXPECT_FALSE(owner->sent(first->unique_name().c_str()));
}

}  // namespace
}  // namespace platform::linux_desktop
