// Fuzz target: bytes as they could arrive on the local command socket. Each
// input goes through the whole blocking connection (frame reader, request
// decoder, reply writer), through the piecewise frame reader of the event
// server, and, as a body, through the decoder alone. Every input must
// be answered with one frame: the fixed INVALID_REQUEST reply, or the reply
// to a request that decoded and writes back to the same request.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "rpc/connection.h"
#include "rpc/framing.h"
#include "rpc/protocol.h"

namespace {

void require(bool ok) {
  if (!ok) __builtin_trap();
}

// Answers with the request as kelo would write it, which must decode back to
// the same request.
rpc::Response echo(rpc::Request request) {
  const std::string written = rpc::write_request(request);
  auto again = rpc::parse_request(written);
  require(again.has_value());
  require(rpc::write_request(*again) == written);
  return rpc::Response::success(json::SortedValue{{"kind", rpc::kind_name(request.operation)}});
}

bool is_answer(std::string_view reply) {
  if (reply == rpc::kInvalidRequestReply) return true;
  auto value = json::parse(reply);
  return value && value->is_object() && value->value("ok", false);
}

void through_connection(const std::uint8_t* data, std::size_t size) {
  int fds[2];
  require(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) == 0);
  const int buffer = 1 << 20;
  setsockopt(fds[0], SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
  setsockopt(fds[1], SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
  require(rpc::write_all(fds[0], data, size).has_value() || size == 0);
  shutdown(fds[0], SHUT_WR);
  rpc::serve_connection(fds[1], echo);
  auto reply = rpc::read_frame(fds[0], rpc::kMaxReplyBytes);
  close(fds[0]);
  require(reply.has_value() && is_answer(*reply));
}

// The event-driven server reads the same bytes in pieces: it must take at
// most one frame, in any split, and answer what it took.
void through_reader(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::size_t step = 1 + (size == 0 ? 0 : data[0] % 8);
  rpc::FrameReader reader(rpc::kMaxRequestBytes);
  std::size_t at = 0;
  while (at < size && reader.status() == rpc::FrameReader::Status::NeedMore) {
    const std::size_t taken = reader.feed(bytes.substr(at, step));
    require(taken > 0 && taken <= step);
    at += taken;
  }
  if (reader.status() == rpc::FrameReader::Status::Complete)
    require(is_answer(rpc::answer(reader.take_body(), echo)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  require(is_answer(rpc::answer(body, echo)));
  through_reader(data, size);
  if (size <= 256 * 1024) through_connection(data, size);
  return 0;
}
