// The AI side of the running program: the AiRuntime every part reaches, and
// the two background threads, "ai-worker" (suggestions) and
// "energy-sampler". Built on the main thread at start-up; the threads stop
// and are joined when the object goes away (sampler first, then worker).
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>
#include <thread>

#include "ai/ai_runtime.h"
#include "state/app_state.h"
#include "util/json_reader.h"

namespace ai {

class AiServices {
 public:
  using Emit = std::function<void(std::string_view event, const json::Value& payload)>;

  // The runtime, not yet running any thread; "ai-status-changed" goes out
  // through `emit`.
  AiServices(AppState& state, std::filesystem::path data_dir, Emit emit);
  AiServices(const AiServices&) = delete;
  AiServices& operator=(const AiServices&) = delete;
  ~AiServices();

  // Starts the worker (on data_dir/activity.db and data_dir/ml, with the
  // sidecar beside this executable) and then the energy sampler.
  void start();

  AiRuntime& runtime() { return runtime_; }
  const std::filesystem::path& ml_dir() const { return ml_dir_; }

 private:
  AppState& state_;
  std::filesystem::path data_dir_;
  std::filesystem::path ml_dir_;
  Emit emit_;
  AiRuntime runtime_;
  std::jthread worker_;
  std::jthread sampler_;
};

}  // namespace ai
