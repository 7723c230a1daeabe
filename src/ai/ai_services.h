// The AI side of the running program: the AiRuntime every part reaches, and
// its two background threads, "ai-worker" (suggestions) and
// "energy-sampler", started on the program's worker owner (lib::Workers),
// which names them, catches what leaves them and stops them newest first
// (sampler, then worker). Built and started on the main thread at start-up.
// The threads share ownership of the runtime and copy what else they use,
// so they never reach into this object after it went.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>

#include "ai/ai_runtime.h"
#include "state/app_state.h"
#include "util/json_reader.h"

namespace ai {

class AiServices {
 public:
  using Emit = std::function<void(std::string_view event, const json::Value& payload)>;
  // Starts a named thread on the owner of the program's threads
  // (lib::Workers::spawn in the program).
  using Spawn = std::function<void(std::string name, std::function<void(std::stop_token)> body)>;

  // The runtime, not yet running any thread; "ai-status-changed" goes out
  // through `emit`.
  AiServices(AppState& state, std::filesystem::path data_dir, Emit emit);
  AiServices(const AiServices&) = delete;
  AiServices& operator=(const AiServices&) = delete;

  // Starts the worker (on data_dir/activity.db and data_dir/ml, with the
  // sidecar beside this executable) and then the energy sampler; a stop
  // asked of either ends its wait at once.
  void start(const Spawn& spawn);

  AiRuntime& runtime() { return *runtime_; }
  const std::filesystem::path& ml_dir() const { return ml_dir_; }

 private:
  AppState& state_;
  std::filesystem::path data_dir_;
  std::filesystem::path ml_dir_;
  Emit emit_;
  std::shared_ptr<AiRuntime> runtime_;
};

}  // namespace ai
