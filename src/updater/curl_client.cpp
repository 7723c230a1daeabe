/*
 * Performs HTTPS GETs with libcurl. Each get() makes its own handle and a Transfer on its stack,
 * which curl hands back to on_write and on_progress, so concurrent calls on one client share only
 * its options, and those don't change after construction. A callback that ends a transfer leaves
 * its reason in the Transfer, where get() looks before it reads curl's own result code.
 */
#include <curl/curl.h>

#include <mutex>

#include <fmt/format.h>

#include "updater/http.h"

namespace updater {

namespace {

struct EasyDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct ListDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

constexpr std::string_view kShuttingDown = "the program is shutting down";

struct Transfer {
  CURL* curl = nullptr;
  const HttpRequest* request = nullptr;
  std::string body;
  std::uint64_t received = 0;
  std::optional<std::string> stopped;  // why we stopped the transfer ourselves
};

std::optional<std::uint64_t> announced_length(CURL* curl) {
  curl_off_t length = -1;
  // curl reports -1 when the server announced no length.
  if (curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK || length < 0)
    return std::nullopt;
  return static_cast<std::uint64_t>(length);
}

std::size_t on_write(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  const auto& r = *t->request;
  // Checked before the piece is kept or passed on, so nothing past the limit gets through: with
  // max_body 100 and 80 bytes received, 20 more pass and 21 stop the transfer.
  if (t->received + n > r.max_body) {
    t->stopped = fmt::format("the response is larger than {} bytes", r.max_body);
    // A count other than n makes curl fail the transfer.
    return 0;
  }
  t->received += n;
  if (r.keep_body) t->body.append(data, n);
  if (r.on_piece && !r.on_piece(std::string_view(data, n), announced_length(t->curl))) {
    t->stopped = "the transfer was stopped";
    return 0;
  }
  return n;
}

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
  if (t->request->cancel && t->request->cancel->load()) {
    t->stopped = std::string(kShuttingDown);
    // Any value but zero makes curl abort.
    return 1;
  }
  return 0;
}

class CurlClient final : public HttpClient {
 public:
  explicit CurlClient(CurlOptions options) : options_(std::move(options)) {
    // The global set-up is done once per process, before the first handle exists, however many
    // clients are made.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  }

  util::Result<HttpResponse, std::string> get(const HttpRequest& request) override {
    if (request.cancel && request.cancel->load()) return std::unexpected(std::string(kShuttingDown));
    std::unique_ptr<CURL, EasyDeleter> curl(curl_easy_init());
    if (!curl) return std::unexpected("could not start an HTTP request");
    std::unique_ptr<curl_slist, ListDeleter> headers;
    for (const auto& h : request.headers) {
      // Appending to a null list starts one. On failure the old list is untouched and still owned
      // by headers. On success grown contains the old list, so it is released first; reset() alone
      // would free nodes still in use.
      curl_slist* grown = curl_slist_append(headers.get(), h.c_str());
      if (!grown) return std::unexpected("could not start an HTTP request");
      (void)headers.release();
      headers.reset(grown);
    }
    Transfer t{curl.get(), &request, {}, 0, {}};
    char error[CURL_ERROR_SIZE] = {};
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
    // HTTPS only, redirects included, and the certificate always checked.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!options_.ca_file.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, options_.ca_file.c_str());
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
    // Keeps curl from using signals for time-outs, which doesn't suit a program with several
    // threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(c, CURLOPT_USERAGENT, options_.user_agent.c_str());
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.timeouts.connect.count()));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeouts.total.count()));
    // The window is cut to whole seconds, so 500 ms would become 0 and switch the check off; the
    // lower bound of 1 prevents that.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(request.timeouts.low_speed_bytes));
    // libcurl counts the low-speed window in whole seconds.
    curl_easy_setopt(
        c, CURLOPT_LOW_SPEED_TIME,
        static_cast<long>(std::max<std::int64_t>(
            1, std::chrono::duration_cast<std::chrono::seconds>(request.timeouts.low_speed_window).count())));
    // Lets curl refuse a body whose announced length is already too large; on_write bounds one
    // that comes without a length.
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.max_body));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_write);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
    if (request.cancel) {
      // curl calls the progress function only when this is 0.
      curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
      curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, on_progress);
      curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
    }

    CURLcode rc = curl_easy_perform(c);
    // Comes first because curl's own code would only say that a callback ended the transfer.
    if (t.stopped) return std::unexpected(*t.stopped);
    if (rc == CURLE_FILESIZE_EXCEEDED)
      return std::unexpected(fmt::format("the response is larger than {} bytes", request.max_body));
    if (rc != CURLE_OK)
      return std::unexpected(error[0] != '\0' ? std::string(error) : curl_easy_strerror(rc));
    HttpResponse response;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response.status);
    response.body = std::move(t.body);
    return response;
  }

 private:
  CurlOptions options_;
};

}  // namespace

std::shared_ptr<HttpClient> make_curl_client(CurlOptions options) {
  return std::make_shared<CurlClient>(std::move(options));
}

}  // namespace updater
