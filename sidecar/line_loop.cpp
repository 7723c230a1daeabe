#include "line_loop.h"

#include <unistd.h>

#include <cerrno>

#include "engine.h"
#include "util/files.h"
#include "util/unicode.h"

namespace hourlark_ml {
namespace {

// Writes the whole reply and its line feed; false when the reader is gone or
// the descriptor fails.
bool write_reply(int fd, std::string reply) {
  reply += '\n';
  return util::write_all(fd, reply).has_value();
}

class LineServer {
 public:
  LineServer(int out_fd, const std::function<std::string(std::string_view)>& handle, std::size_t max_line)
      : out_fd_(out_fd), handle_(handle), max_line_(max_line) {}

  // Takes in bytes; false once replies can no longer be written.
  bool feed(std::string_view bytes) {
    while (!bytes.empty()) {
      const std::size_t newline = bytes.find('\n');
      const std::string_view piece = bytes.substr(0, newline);
      if (!too_long_) {
        if (line_.size() + piece.size() > max_line_) {
          too_long_ = true;
          line_.clear();
          line_.shrink_to_fit();
        } else {
          line_.append(piece);
        }
      }
      if (newline == std::string_view::npos) return true;
      bytes.remove_prefix(newline + 1);
      if (!line_.empty() && line_.back() == '\r') line_.pop_back();
      if (!finish_line()) return false;
    }
    return true;
  }

  // The last line, when the input ended without a line feed after it.
  void finish() {
    if (!line_.empty() || too_long_) finish_line();
  }

 private:
  bool finish_line() {
    const bool too_long = too_long_;
    too_long_ = false;
    std::string line;
    line.swap(line_);
    if (too_long) return write_reply(out_fd_, std::string(kMalformedReply));
    if (line.empty()) return true;
    return write_reply(out_fd_, handle_(util::make_valid_utf8(line)));
  }

  int out_fd_;
  const std::function<std::string(std::string_view)>& handle_;
  std::size_t max_line_;
  std::string line_;
  bool too_long_ = false;
};

}  // namespace

void serve_lines(int in_fd, int out_fd, const std::function<std::string(std::string_view)>& handle,
                 std::size_t max_line) {
  LineServer server(out_fd, handle, max_line);
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(in_fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (!server.feed(std::string_view(buffer, static_cast<std::size_t>(n)))) return;
  }
  server.finish();
}

}  // namespace hourlark_ml
