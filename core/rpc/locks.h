// How the local command protocol takes AppState's locks: any of the four that
// is poisoned answers FAILED "a store lock was poisoned". Callers hold one
// guard at a time. Any thread.
#pragma once

#include <expected>
#include <string>
#include <type_traits>

#include "rpc/protocol.h"
#include "state/app_state.h"

namespace rpc {

template <class T>
std::expected<typename util::Guarded<T>::Guard, ApiError> lock(util::Guarded<T>& guarded) {
  auto guard = guarded.lock(kStoreLocksPoisoned);
  if (!guard) return std::unexpected(ApiError::failed(std::move(guard).error()));
  return std::move(*guard);
}

// A store result as the protocol answers it: its error text becomes FAILED.
template <class T>
std::expected<T, ApiError> or_failed(std::expected<T, std::string> result) {
  if (!result) return std::unexpected(ApiError::failed(std::move(result).error()));
  if constexpr (std::is_void_v<T>) {
    return {};
  } else {
    return std::move(*result);
  }
}

}  // namespace rpc
