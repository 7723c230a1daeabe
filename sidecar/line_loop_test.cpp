/*
 * Drives serve_lines over real pipes and compares the bytes it writes. Everything runs on one
 * thread: the input is written and its end closed before the loop starts, and the output is read
 * after it returns, so both must fit in a pipe's buffer.
 */
#include "line_loop.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "engine.h"

namespace hourlark_ml {
namespace {

struct Pipe {
  int read = -1;
  int write = -1;
  Pipe() {
    int fds[2];
    if (::pipe(fds) != 0) std::abort();
    read = fds[0];
    write = fds[1];
  }
  ~Pipe() {
    close_read();
    close_write();
  }
  // Setting -1 makes a second close do nothing, so the destructor can follow an explicit close.
  void close_read() {
    if (read >= 0) ::close(read);
    read = -1;
  }
  void close_write() {
    if (write >= 0) ::close(write);
    write = -1;
  }
};

struct Served {
  std::string output;
  std::vector<std::string> seen;  // the lines the handler was given
};

// Runs the loop over `input` (small enough for one pipe buffer) and an
// echoing handler.
Served serve(const std::string& input, std::size_t max_line = kMaxRequestLine) {
  Pipe in, out;
  EXPECT_EQ(::write(in.write, input.data(), input.size()), static_cast<ssize_t>(input.size()));
  // Gives the loop its end of input; with this end open its next read would block forever.
  in.close_write();
  Served s;
  serve_lines(
      in.read, out.write,
      [&s](std::string_view line) {
        s.seen.emplace_back(line);
        return "<" + std::string(line) + ">";
      },
      max_line);
  // Lets the read below reach end of file once the replies are drained.
  out.close_write();
  char buffer[4096];
  for (ssize_t n; (n = ::read(out.read, buffer, sizeof buffer)) > 0;)
    s.output.append(buffer, static_cast<std::size_t>(n));
  return s;
}

// The limit is inclusive: 16 bytes pass at a limit of 16, while 40 get the malformed reply without
// reaching the handler, and the next line is served normally.
TEST(LineLoop, OneReplyPerNonEmptyLineInOrder) {
  const std::string malformed = std::string(kMalformedReply) + "\n";
  const struct {
    const char* name;
    std::string input;
    std::string output;
    std::size_t max_line = kMaxRequestLine;
  } cases[] = {
      {"nothing", "", ""},
      {"empty lines only", "\n\n", ""},
      {"three at once", "a\nb\nc\n", "<a>\n<b>\n<c>\n"},
      {"blanks are a line", "   \n", "<   >\n"},
      {"carriage return before the line feed", "a\r\n\r\nb\r\n", "<a>\n<b>\n"},
      {"last line without a line feed", "a\n\nlast", "<a>\n<last>\n"},
      {"invalid UTF-8 replaced", "x\xFFy\n", "<x\xEF\xBF\xBDy>\n"},
      {"over-long line skipped to its end", "short\n" + std::string(40, 'x') + "\nafter\n",
       "<short>\n" + malformed + "<after>\n", 16},
      {"over-long last line", "ok\n" + std::string(40, 'x'), "<ok>\n" + malformed, 16},
      {"exactly the limit", std::string(16, 'y') + "\n", "<" + std::string(16, 'y') + ">\n", 16},
  };
  for (const auto& c : cases) EXPECT_EQ(serve(c.input, c.max_line).output, c.output) << c.name;
}

TEST(LineLoop, StopsWhenTheReaderIsGone) {
  std::signal(SIGPIPE, SIG_IGN);  // as the desktop program starts us
  Pipe in, out;
  const std::string input = "a\nb\nc\n";
  ASSERT_EQ(::write(in.write, input.data(), input.size()), static_cast<ssize_t>(input.size()));
  in.close_write();
  out.close_read();
  int handled = 0;
  serve_lines(in.read, out.write, [&handled](std::string_view) {
    ++handled;
    return std::string("r");
  });
  // All three lines arrive in one read, but the first reply cannot be written, so "b" and "c" are
  // never handled.
  EXPECT_EQ(handled, 1);
}

}  // namespace
}  // namespace hourlark_ml
