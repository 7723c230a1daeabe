// The one error value of the typed operations over AppState: a code, the
// sentence the user reads, and the candidates of an ambiguous reference. The
// socket turns it into its ApiError one to one; the web interface's commands
// answer its message. Plain values; any thread.
#pragma once

#include <expected>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "util/guarded_lock.h"
#include "util/result.h"
#include "util/store_error.h"

namespace services {

enum class Code {
  InvalidArgument,  // the caller's input was refused
  NotFound,         // a reference named nothing
  Ambiguous,        // a reference named several records; see candidates
  AppNotRunning,    // only the running desktop program can do this
  Failed,           // the store or another step failed
  LockPoisoned,     // a lock of AppState is poisoned; each caller words it
};

// What a lock site answers when its lock is poisoned, before a caller words it.
inline constexpr const char* kPoisonedLock = "poisoned lock: another task failed inside";

struct Error {
  Code code = Code::Failed;
  std::string message;
  std::vector<std::string> candidates;  // empty unless the code is Ambiguous

  Error() = default;
  Error(Code c, std::string text, std::vector<std::string> names = {})
      : code(c), message(std::move(text)), candidates(std::move(names)) {}
  // A store's or a module's error text is a failure with that text, so that
  // code written against texts (TRY on a db::Result) answers this value.
  Error(std::string text) : message(std::move(text)) {}  // NOLINT(google-explicit-constructor)
  Error(const char* text) : message(text) {}             // NOLINT(google-explicit-constructor)
  Error(db::Error e) : message(std::move(e.text)) {}     // NOLINT(google-explicit-constructor)

  bool operator==(const Error&) const = default;

  static Error failed(std::string message) { return {Code::Failed, std::move(message), {}}; }
  static Error invalid_argument(std::string message) {
    return {Code::InvalidArgument, std::move(message), {}};
  }
  static Error not_found(std::string message) { return {Code::NotFound, std::move(message), {}}; }
  static Error ambiguous(std::string message, std::vector<std::string> candidates) {
    return {Code::Ambiguous, std::move(message), std::move(candidates)};
  }
  static Error app_not_running(std::string message) { return {Code::AppNotRunning, std::move(message), {}}; }
  static Error lock_poisoned() { return {Code::LockPoisoned, kPoisonedLock, {}}; }
};

template <class T>
using Result = util::Result<T, Error>;

// Locks one part of AppState for the span of the guard: a util::Guarded, or
// one connection of the reader pool (util::GuardedPool).
template <class G>
[[nodiscard]] Result<typename G::Guard> lock(G& guarded) {
  auto guard = guarded.lock(kPoisonedLock);
  if (!guard) return std::unexpected(Error::lock_poisoned());
  return std::move(*guard);
}

// A store's or a module's result: its error text becomes Failed.
template <class T, class E>
[[nodiscard]] Result<T> or_failed(util::Result<T, E> result) {
  if (!result) return std::unexpected(Error::failed(std::string(std::move(result).error())));
  if constexpr (std::is_void_v<T>) {
    return {};
  } else {
    return std::move(*result);
  }
}

}  // namespace services
