// Fakes of the desktop facilities for tests and for a program started without
// a display: each answers what the test set last. Any thread, one at a time.
#pragma once

#include <atomic>
#include <mutex>

#include "platform/desktop.h"

namespace platform {

class FakeForeground final : public ForegroundSource {
 public:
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
  std::uint64_t idle_ms() override { return value.load(); }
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
