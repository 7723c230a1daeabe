// How a web-interface command answers a core/services operation: the
// operation's record written as JSON (null for an operation without one), or
// the error's message, the one text the page's promise rejects with. Pure;
// any thread.
#pragma once

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "commands/call.h"
#include "services/error.h"

namespace commands {

// `write` turns the record into a json::Value or a ready Response.
template <class T, class Write>
Answer reply(services::Result<T> result, Write write) {
  if (!result) return std::unexpected(std::move(result.error().message));
  if constexpr (std::is_same_v<std::invoke_result_t<Write, T&>, Response>) {
    return write(*result);
  } else {
    return Response::json(write(*result));
  }
}

inline Answer reply(services::Result<void> result) {
  if (!result) return std::unexpected(std::move(result.error().message));
  return Response::null();
}

// The records as one JSON array, in their order.
template <class T, class Write>
json::Value array_of(const std::vector<T>& records, Write write) {
  json::Value out = json::Value::array();
  for (const T& record : records) out.push_back(write(record));
  return out;
}

}  // namespace commands
