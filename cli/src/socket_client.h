// kelo's end of the local command socket: connect with the owner, mode and
// peer checks, one framed request and one framed reply per connection, and
// the reply reader. Failures are texts the user sees. Single-threaded use;
// every call owns the descriptors it opens.
#pragma once

#include <chrono>
#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "response.h"
#include "util/fd.h"
#include "util/result.h"

namespace client {

// A connected socket, closed when the object goes away.
class Connection {
 public:
  explicit Connection(util::Fd fd) : fd_(std::move(fd)) {}
  int fd() const { return fd_.get(); }

 private:
  util::Fd fd_;
};

// The socket file must be a socket of this user with no group or other
// permission bits, and the process behind it must run as this user.
util::Result<Connection, std::string> connect(const std::string& socket_path);

// How long a reply is waited for. A read gives up after the limit ("Hourlark
// did not answer within 30 s"). A change may be slow but is carried out all
// the same, so it is never reported as failed for being late: after the limit
// `still_waiting` is told once and the wait goes on until the reply comes or
// the connection ends.
enum class ReplyWait { kBounded, kUntilAnswered };

inline constexpr std::chrono::milliseconds kReplyLimit{30'000};

struct ReplyPolicy {
  ReplyWait wait = ReplyWait::kBounded;
  std::chrono::milliseconds limit = kReplyLimit;
  std::function<void()> still_waiting;  // none: nothing is told
};

// Writes the request, reads the reply as the policy says, closes the
// connection; writing and reading a started frame have 30 s time-outs.
util::Result<kelo::Response, std::string> exchange(Connection connection, const std::string& request_body,
                                                   const ReplyPolicy& policy = {});

util::Result<kelo::Response, std::string> connect_and_exchange(const std::string& socket_path,
                                                               const std::string& request_body,
                                                               const ReplyPolicy& policy = {});

// Whether a connection can be made now (it is closed again at once).
bool is_answering(const std::string& socket_path);

// The reply reader: schemaVersion and ok required, data and error optional
// (null counts as absent), unknown keys skipped, a repeated key refused.
util::Result<kelo::Response, std::string> read_response(std::string_view body);

}  // namespace client
