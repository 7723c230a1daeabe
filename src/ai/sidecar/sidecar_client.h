// The desktop program's end of the JSON-lines channel to hourlark-ml: starts
// the child on demand, checks its protocol, sends one request at a time and
// waits for the reply with the same id up to a per-call time-out, and after a
// failure kills the child and refuses to start it again until a back-off has
// passed. Used by one thread only (the AI worker); a reader thread of its own
// turns the child's output into lines.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "util/json_decode.h"
#include "util/result.h"

namespace ai::sidecar {

inline constexpr std::string_view kProtocolVersion = "1";
// Longest reply line kept; a longer one ends the reader as a broken child.
inline constexpr std::size_t kMaxReplyLine = std::size_t{64} << 20;

// Per-method time-outs, in seconds.
inline constexpr unsigned kCapabilitiesTimeout = 15;
inline constexpr unsigned kEmbedTimeout = 15;
inline constexpr unsigned kPredictTimeout = 15;
inline constexpr unsigned kEvaluateTimeout = 180;
inline constexpr unsigned kClassifyTimeout = 90;
inline constexpr unsigned kTrainTimeout = 180;

// What the sidecar can do, as its "capabilities" result says.
struct Capabilities {
  std::string llm;
  bool embed = false;
  std::uint64_t embed_dimension = 0;
  std::int64_t embed_revision = 0;
  bool personal = false;
  std::string os;
  std::string version;

  static json::Result<Capabilities> from_value(const json::Value& v);
  bool operator==(const Capabilities&) const = default;
};

using Clock = std::chrono::steady_clock;

struct Options {
  // The sidecar program; absent when this build has none.
  std::optional<std::filesystem::path> executable;
  // How long a call of `method` with a time-out of `seconds` really waits
  // (tests shorten it).
  std::function<std::chrono::milliseconds(std::string_view method, unsigned seconds)> wait_for =
      [](std::string_view, unsigned seconds) { return std::chrono::milliseconds(seconds * 1000LL); };
  // The monotonic clock for back-off and idle times (tests move it by hand).
  std::function<Clock::time_point()> now = [] { return Clock::now(); };
  std::size_t max_line = kMaxReplyLine;
};

// "hourlark-ml" beside the running executable, when that is a regular file.
std::optional<std::filesystem::path> bundled_executable();

// Lines from the child's output, handed from the reader thread to the caller.
class LineChannel;

class SidecarClient {
 public:
  using Result = util::Result<json::Value, std::string>;

  explicit SidecarClient(Options options);
  SidecarClient(const SidecarClient&) = delete;
  SidecarClient& operator=(const SidecarClient&) = delete;
  ~SidecarClient();

  // Returns at once while the child lives; otherwise starts it and asks for
  // its capabilities.
  util::Result<void, std::string> ensure_running();
  // One request; never starts the child.
  Result call(std::string_view method, const json::Value& params, unsigned timeout_seconds);
  // Kills and reaps the child, if any. Never fails.
  void stop();
  // Counts a failure and delays the next start: min(5 * 2^failures, 600) s.
  void note_failure();
  // ensure_running, then the stored capabilities.
  util::Result<Capabilities, std::string> capabilities();

  bool has_executable() const { return options_.executable.has_value(); }
  bool running() const { return process_ != nullptr; }
  pid_t pid() const;  // 0 when no child runs
  Clock::time_point last_used() const { return last_used_; }
  const std::optional<Capabilities>& stored_capabilities() const { return capabilities_; }
  std::uint32_t failures() const { return failures_; }
  std::optional<Clock::time_point> retry_at() const { return retry_at_; }

 private:
  struct Process;
  util::Result<void, std::string> start();

  Options options_;
  std::unique_ptr<Process> process_;
  std::optional<Capabilities> capabilities_;
  Clock::time_point last_used_;
  std::optional<Clock::time_point> retry_at_;
  std::uint64_t next_id_ = 1;
  std::uint32_t failures_ = 0;
};

}  // namespace ai::sidecar
