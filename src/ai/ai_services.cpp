#include "ai/ai_services.h"

#include <fmt/format.h>

#include <pthread.h>

#include <cstdio>

#include "activity/clock.h"
#include "ai/energy_sampler.h"
#include "ai/worker.h"

namespace ai {

namespace {

// Every thread body catches everything: a failing thread prints one line
// and ends alone.
template <class F>
void guarded(const char* name, F&& body) {
  try {
    body();
  } catch (const std::exception& e) {
    std::fputs(fmt::format("{} failed: {}\n", name, e.what()).c_str(), stderr);
  } catch (...) {
    std::fputs(fmt::format("{} failed: unknown error\n", name).c_str(), stderr);
  }
}

}  // namespace

AiServices::AiServices(AppState& state, std::filesystem::path data_dir, Emit emit)
    : state_(state),
      data_dir_(std::move(data_dir)),
      ml_dir_(data_dir_ / "ml"),
      emit_(std::move(emit)),
      runtime_([this](const AiStatus& s) {
        if (emit_) emit_("ai-status-changed", to_json(s));
      }) {}

AiServices::~AiServices() {
  sampler_ = std::jthread();
  runtime_.wake();
  worker_ = std::jthread();
}

void AiServices::start() {
  worker::WorkerConfig config;
  config.db_path = (data_dir_ / "activity.db").string();
  config.ml_dir = ml_dir_;
  config.sidecar.executable = sidecar::bundled_executable();
  config.machine.on_battery = [] { return energy::read_power_state().on_battery; };
  // The user's idle time as the capture loop last recorded it.
  config.machine.idle_ms = [&state = state_]() -> std::optional<std::int64_t> {
    auto store = state.store.lock(kLockPoisoned);
    if (!store) return std::nullopt;
    return static_cast<std::int64_t>((*store)->capture_status(activity::now_ms()).idle_ms);
  };
  worker::WorkerHost host{state_, runtime_, emit_};
  worker_ = std::jthread([host, config = std::move(config)](std::stop_token stop) mutable {
    pthread_setname_np(pthread_self(), "ai-worker");
    guarded("ai-worker", [&] { worker::worker_main(std::move(host), std::move(config), stop); });
  });
  energy::SamplerConfig sampler;
  sampler.db_path = (data_dir_ / "activity.db").string();
  sampler_ = std::jthread([this, sampler = std::move(sampler)](std::stop_token stop) mutable {
    pthread_setname_np(pthread_self(), "energy-sampler");
    guarded("energy-sampler", [&] { energy::sampler_main(std::move(sampler), &runtime_, emit_, stop); });
  });
}

}  // namespace ai
