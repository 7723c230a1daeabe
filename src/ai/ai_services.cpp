/*
 * Wires the AI runtime to the program's events and hands two long-running bodies to the caller's
 * spawn function. Construction only builds the runtime; start fills in the configurations and
 * spawns the worker before the sampler.
 */
#include "ai/ai_services.h"

#include "activity/clock.h"
#include "ai/energy_sampler.h"
#include "ai/worker.h"

namespace ai {

// The later initialisers read the members data_dir_ and emit_ because the parameters have been
// moved from; this relies on the order in which the members are declared.
AiServices::AiServices(AppState& state, std::filesystem::path data_dir, Emit emit)
    : state_(state),
      data_dir_(std::move(data_dir)),
      ml_dir_(data_dir_ / "ml"),
      emit_(std::move(emit)),
      runtime_(std::make_shared<AiRuntime>([emit = emit_](const AiStatus& s) {
        if (emit) emit("ai-status-changed", to_json(s));
      })) {}

void AiServices::start(const Spawn& spawn) {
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
  // The host refers to the runtime, which cannot be copied; the shared pointer captured beside it
  // keeps that reference good after this object is gone.
  spawn("ai-worker",
        [runtime = runtime_, host = worker::WorkerHost{state_, *runtime_, emit_}, config = std::move(config)](
            std::stop_token stop) mutable { worker::worker_main(std::move(host), std::move(config), stop); });
  energy::SamplerConfig sampler;
  sampler.db_path = (data_dir_ / "activity.db").string();
  spawn("energy-sampler",
        [runtime = runtime_, emit = emit_, sampler = std::move(sampler)](std::stop_token stop) mutable {
          energy::sampler_main(std::move(sampler), runtime.get(), emit, stop);
        });
}

}  // namespace ai
