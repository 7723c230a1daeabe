// One connection of the local command socket, server side: exactly one
// request frame in and one reply frame out, then the connection is closed.
// Anything that cannot be read or decoded gets the fixed INVALID_REQUEST
// reply and the cause goes nowhere. Runs on the connection's own thread; the
// handler is called on it.
#pragma once

#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "rpc/protocol.h"
#include "util/fd.h"
#include "util/result.h"

namespace rpc {

// Each single receive and send on a connection waits at most this long.
inline constexpr int kConnectionTimeoutSeconds = 30;

using RequestHandler = std::function<Response(Request)>;

// The reply body for one request body: the handler's response, or the fixed
// INVALID_REQUEST reply when the body is not a valid request.
std::string answer(std::string_view body, const RequestHandler& handle);

// The client's side: connects to the socket at `path` after checking that it
// is a socket of this user that no one else may open, and that the process
// behind it runs as this user. Errors: the system's text, "unsafe IPC socket",
// "the IPC socket is served by another user".
util::Result<util::Fd, std::string> connect_to_server(const std::string& path);

// Sets the time-outs, reads one frame (1 to kMaxRequestBytes), answers it and
// writes the reply frame (nothing when it is over kMaxReplyBytes); always
// closes `fd`. A time-out that cannot be set for a reason other than the
// socket not supporting it closes the connection without a reply.
void serve_connection(int fd, const RequestHandler& handle);

}  // namespace rpc
