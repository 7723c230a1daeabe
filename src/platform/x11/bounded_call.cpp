#include "platform/x11/bounded_call.h"

namespace platform {

BoundedCaller::BoundedCaller(std::chrono::milliseconds budget)
    : budget_(budget), worker_([this](std::stop_token stop) { loop(stop); }) {}

BoundedCaller::~BoundedCaller() {
  worker_.request_stop();
  wake_.notify_all();
}

bool BoundedCaller::submit(Job job) {
  std::lock_guard lock(mutex_);
  if (busy_) return false;
  busy_ = true;
  job_ = std::move(job);
  wake_.notify_all();
  return true;
}

bool BoundedCaller::stuck() {
  std::lock_guard lock(mutex_);
  return busy_;
}

void BoundedCaller::loop(std::stop_token stop) {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      if (!wake_.wait(lock, stop, [&] { return static_cast<bool>(job_); })) return;
      job = std::move(job_);
      job_ = nullptr;
    }
    Delivery deliver;
    try {
      deliver = job();
    } catch (...) {
      // A failed call answers none: its caller waits out the budget.
    }
    {
      std::lock_guard lock(mutex_);
      busy_ = false;
    }
    if (deliver) deliver();
  }
}

}  // namespace platform
