// The suggestion and energy commands: decode the arguments, run the body in
// ai::commands against the program's AiRuntime and AppState, and send the
// events the body asks for.
#include <filesystem>
#include <string>

#include "activity/clock.h"
#include "ai/ai_runtime.h"
#include "ai/commands.h"
#include "app/notifiers.h"
#include "commands/registry.h"
#include "util/try.h"

namespace commands {

namespace {

// The AI runtime is registered on the App separately, so it can be absent; the caller then gets an
// error text in place of a null pointer. It reaches the program through call.app(), so a wrapper
// with arguments must decode them before calling it.
util::Result<ai::AiRuntime*, std::string> runtime(const Call& call) {
  ai::AiRuntime* r = call.app().ai_runtime();
  if (r == nullptr) return std::unexpected(std::string("state() called before manage() for AiRuntime"));
  return r;
}

Answer ai_status(const Call& call) { return answer(ai::commands::ai_status(*TRY(runtime(call)))); }

// The id is read before call.app(), which on a decode-only call throws ArgumentsRead. The body
// receives the notification as a callback, so it decides whether and when the windows hear of
// changed entries.
Answer retry_classification(const Call& call) {
  const auto id = TRY(call.arg<std::string>("id"));
  lib::App& app = call.app();
  return answer(ai::commands::retry_classification(call.state(), id, now(),
                                                   [&app] { lib::notify_entries_changed(app); }));
}

Answer ai_metrics(const Call& call) {
  const auto days = TRY(call.arg<std::uint32_t>("days"));
  return answer(ai::commands::ai_metrics(call.state(), days, now()));
}

Answer ai_retrain(const Call& call) { return answer(ai::commands::ai_retrain(*TRY(runtime(call)))); }

// Needs the days, the runtime and the "ml" directory under the App's data directory. The days come
// first because runtime() already reaches the program; a bad argument therefore fails before
// anything is reset.
Answer ai_reset_learned(const Call& call) {
  const auto days = TRY(call.arg<std::uint32_t>("days"));
  ai::AiRuntime* rt = TRY(runtime(call));
  const std::filesystem::path ml_dir = std::filesystem::path(call.app().data_dir()) / "ml";
  return answer(ai::commands::ai_reset_learned(call.state(), *rt, ml_dir, days, now()));
}

// Without days the body receives an empty optional, and the choice of range is left to it.
Answer get_energy_summary(const Call& call) {
  const auto days = TRY(call.optional_arg<std::uint32_t>("days"));
  return answer(ai::commands::get_energy_summary(call.state(), days, now()));
}

Answer query_energy_history(const Call& call) {
  const auto since = TRY(call.optional_arg<std::uint64_t>("sinceMs"));
  const auto limit = TRY(call.optional_arg<std::uint32_t>("limit"));
  return answer(ai::commands::query_energy_history(call.state(), since, limit));
}

// Has no arguments to decode, so it may reach the App at once. The body hands its summary to the
// callback, which sends it on as the payload of "energy-changed".
Answer reset_energy_history(const Call& call) {
  lib::App& app = call.app();
  return answer(ai::commands::reset_energy_history(
      call.state(), now(), [&app](const json::Value& summary) { app.emit("energy-changed", summary); }));
}

}  // namespace

// The Async entries are reads over a span of history and run off the dispatcher; the others run in
// it, so their bodies should stay short.
void add_ai_commands(Registry& r) {
  r.add("ai_status", ai_status);
  r.add("retry_classification", retry_classification);
  r.add("ai_metrics", ai_metrics, Mode::Async);
  r.add("ai_retrain", ai_retrain);
  r.add("ai_reset_learned", ai_reset_learned);
  r.add("get_energy_summary", get_energy_summary, Mode::Async);
  r.add("query_energy_history", query_energy_history, Mode::Async);
  r.add("reset_energy_history", reset_energy_history);
}

}  // namespace commands
