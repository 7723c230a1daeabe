// The updater's HTTP client: GET over HTTPS only, with the certificate always
// checked, and with time-outs so that a silent server ends a request instead of
// hanging it. `HttpClient` is the seam tests replace; `make_curl_client` is the
// libcurl one. A client may be used by several threads at once.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.h"

namespace updater {

struct HttpTimeouts {
  std::chrono::milliseconds connect{10'000};
  // The request fails when fewer than `low_speed_bytes` per second arrive for
  // `low_speed_window`: a server that accepted and then went silent, or one
  // that trickles a few bytes a second to keep a request alive for ever.
  std::uint32_t low_speed_bytes = 1024;
  std::chrono::milliseconds low_speed_window{30'000};
  std::chrono::milliseconds total{60'000};
};

struct HttpRequest {
  std::string url{};
  std::vector<std::string> headers{};  // "Name: value"
  HttpTimeouts timeouts{};
  std::uint64_t max_body = 1 << 20;  // a longer body fails the request
  // False: the body goes only to on_piece (a download streamed to a file)
  // and the response's body stays empty; max_body still bounds it.
  bool keep_body = true;
  // Called for every piece of the body with the length the server announced
  // (Content-Length), if any; answering false stops the transfer.
  std::function<bool(std::string_view piece, std::optional<std::uint64_t> total)> on_piece{};
  // When set and true, the transfer ends at its next progress tick, at most
  // about a second later whatever the server does (shutdown).
  const std::atomic<bool>* cancel = nullptr;
};

struct HttpResponse {
  long status = 0;
  std::string body{};
};

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  // Any answer with a status counts as a response (the caller reads the
  // status); a failed connection, a time-out, a body over the limit or a
  // transfer cut short is the failure text.
  virtual util::Result<HttpResponse, std::string> get(const HttpRequest& request) = 0;
};

struct CurlOptions {
  std::string user_agent{};
  // Certificate authorities to trust instead of the system's (tests).
  std::string ca_file{};
};

std::shared_ptr<HttpClient> make_curl_client(CurlOptions options);

}  // namespace updater
