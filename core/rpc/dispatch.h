// The request handler and the operation dispatcher of the local command
// protocol: check the protocol version, then for one operation check its
// arguments, resolve its references, run the typed operation (core/services)
// or the host hook, and write the reply. Shared
// by hourlark (one call per socket request, on the connection's thread) and
// kelo offline (no host). Takes AppState's locks one at a time and holds none
// when it returns or calls a host hook.
#pragma once

#include <expected>
#include <string_view>

#include "rpc/host.h"
#include "rpc/operation.h"
#include "rpc/protocol.h"
#include "services/error.h"
#include "util/json_reader.h"
#include "util/result.h"

namespace rpc {

// Never fails: a protocol mismatch, a refused argument or a failed operation
// is a Response with ok false. On success the host's after_request runs
// before this returns.
Response handle_request(AppState& state, RpcHost* host, std::string_view data_dir, Request request);

// The protocol's form of an operation's error: the same code, message and
// candidates; a poisoned lock answers FAILED "a store lock was poisoned".
ApiError api_error(services::Error error);

// One operation; the reply's data or its ApiError.
util::Result<json::SortedValue, ApiError> dispatch(const RpcContext& context, const Operation& operation);

}  // namespace rpc
