// Test support: a real AppState over a fresh data directory, with the
// settings in a private configuration directory, and a way to write rows on
// the store's connection. Tests only.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <string>

#include "state/app_state.h"
#include "testing/temp_dir.h"

namespace testing_support {

class AppStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_CONFIG_HOME", dir.file("config").c_str(), 1);
    auto opened = AppState::open(dir.path() / "data");
    ASSERT_TRUE(opened) << opened.error();
    state = std::move(*opened);
  }

  std::string data_dir() const { return (dir.path() / "data").string(); }

  // Runs `body` with the store's connection, under the store lock.
  template <class F>
  void on_store(F body) {
    auto store = state->lock_store();
    ASSERT_TRUE(store);
    body((*store)->connection);
  }

  TempDir dir;
  std::unique_ptr<AppState> state;
};

}  // namespace testing_support
