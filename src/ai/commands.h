// The AI and energy commands of the web interface as plain functions:
// decoded arguments in, the reply's JSON or the user-facing error text out.
// They run on the main thread and take AppState's locks one at a time; the
// dispatcher registers them by name and sends the events named here.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "ai/ai_runtime.h"
#include "ai/rule_suggestion.h"
#include "state/app_state.h"
#include "util/json_reader.h"
#include "util/result.h"

namespace ai::commands {

using Reply = util::Result<json::Value, std::string>;

Reply ai_status(AiRuntime& runtime);
// Queues the entry's classification again; `entries_changed` (which also
// wakes the worker) runs after success, with no lock held.
Reply retry_classification(AppState& state, const std::string& id, std::int64_t now_ms,
                           const std::function<void()>& entries_changed);
Reply resolve_rule_suggestion(AppState& state, const store::RuleSuggestion& suggestion, bool accept,
                              std::int64_t now_ms);
Reply ai_metrics(AppState& state, std::uint32_t days, std::int64_t now_ms);
Reply ai_retrain(AiRuntime& runtime);
// Forgets models, curves, embeddings and waiting embedding jobs, removes the
// model folders (only direct children of `ml_dir`) and answers fresh metrics.
Reply ai_reset_learned(AppState& state, AiRuntime& runtime, const std::filesystem::path& ml_dir,
                       std::uint32_t days, std::int64_t now_ms);

Reply get_energy_summary(AppState& state, std::optional<std::uint32_t> days, std::int64_t now_ms);
Reply query_energy_history(AppState& state, std::optional<std::uint64_t> since_ms,
                           std::optional<std::uint32_t> limit);
// `emit` sends "energy-changed" with the fresh summary.
Reply reset_energy_history(AppState& state, std::int64_t now_ms,
                           const std::function<void(const json::Value&)>& energy_changed);

}  // namespace ai::commands
