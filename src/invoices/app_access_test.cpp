/*
 * Runs invoice commands through access_for over a real AppState in a temporary directory. One test
 * follows a change from the store's connection to the reader's and checks that both locks are free
 * afterwards; the other poisons the store's lock and checks that the reader still works.
 */
#include "invoices/app_access.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <stdexcept>

#include "invoices/commands.h"
#include "testing/temp_dir.h"

namespace invoices {
namespace {

class AppAccessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_CONFIG_HOME", root_.file("config").c_str(), 1);
    auto state = AppState::open(root_.path() / "data");
    ASSERT_TRUE(state) << state.error();
    state_ = std::move(*state);
  }
  void TearDown() override { unsetenv("XDG_CONFIG_HOME"); }

  testing_support::TempDir root_;
  std::unique_ptr<AppState> state_;
};

TEST_F(AppAccessTest, CommandsRunOnTheProgramsConnectionsAndReleaseTheirLocks) {
  int notified = 0;
  Access access = access_for(*state_, [&] { ++notified; });
  ProfileInput profile;
  profile.name = "Kestrel";
  profile.address = "Portland";
  auto updated = commands::update_invoice_profile(access, profile);
  ASSERT_TRUE(updated) << updated.error();
  auto read = commands::get_invoice_profile(access);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ((*read)["name"], "Kestrel") << "the reader sees the store's commit";
  EXPECT_TRUE(state_->lock_store()) << "released";
  EXPECT_TRUE(state_->lock_reader()) << "released";
  // Profile changes do not go through the notifier; that is kept for changes to the invoices
  // themselves.
  EXPECT_EQ(notified, 0);
}

TEST_F(AppAccessTest, APoisonedLockAnswersTheInvoiceText) {
  Access access = access_for(*state_, nullptr);
  try {
    // The guard is destroyed while the exception unwinds, which is what poisons the lock. The "x"
    // belongs to this one call; the text expected below is the one access_for passes.
    auto guard = state_->store.lock("x");
    throw std::runtime_error("fails while holding the store");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(commands::clear_invoice_logo(access).error(), "poisoned lock: another task failed inside");
  EXPECT_TRUE(commands::get_invoice_logo(access)) << "the reader is unaffected";
}

}  // namespace
}  // namespace invoices
