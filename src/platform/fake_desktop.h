// Fakes of the desktop facilities for tests and for a program started without
// a display: each answers what the test set last. Any thread, one at a time.
#pragma once

#include <atomic>
#include <mutex>

#include "platform/desktop.h"

namespace platform {

class FakeForeground final : public ForegroundSource {
 public:
  // Set when the test takes the desktop away.
  std::atomic<bool> gone{false};
  bool lost() override { return gone.load(); }
  void set(std::optional<activity::CaptureSample> sample) {
    std::lock_guard lock(mutex_);
    sample_ = std::move(sample);
  }
  std::optional<activity::CaptureSample> foreground() override {
    std::lock_guard lock(mutex_);
    return sample_;
  }

 private:
  std::mutex mutex_;
  std::optional<activity::CaptureSample> sample_;
};

class FakeIdle final : public IdleSource {
 public:
  std::atomic<std::uint64_t> value{0};
  // While set, the idle time reads as unknown.
  std::atomic<bool> unknown{false};
  std::optional<std::uint64_t> idle_ms() override {
    if (unknown.load()) return std::nullopt;
    return value.load();
  }
};

class FakeSession final : public SessionSource {
 public:
  std::atomic<bool> unavailable{false};
  bool screen_unavailable() override { return unavailable.load(); }
};

class FakeChime final : public Chime {
 public:
  std::atomic<int> played{0};
  void play() override { played.fetch_add(1); }
};

}  // namespace platform
