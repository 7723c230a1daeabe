// Runs the real hourlark-ml program over pipes, as the desktop program does.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "sample_titles.h"
#include "testing/temp_dir.h"
#include "util/json_reader.h"

// Starts hourlark-ml with a pipe on each side, sends it one JSON request per line and checks the
// reply lines and the way it ends. Most of the plumbing is in start, which makes the pipes, and
// run, which feeds an input from a second thread while it collects the output and reaps the
// process. Tests that must keep the input open or close the output early call start and handle the
// pipes themselves. SIGPIPE has to be ignored before either is used, which the fixture does, so
// that writing to an ended sidecar gives an error and does not kill the test program.
extern char** environ;

namespace {

struct Finished {
  std::string out;
  // The raw status from waitpid, not an exit code. The initial -1 does not count as a normal exit,
  // so exited_zero is false until the process has been waited for.
  int status = -1;

  bool exited_zero() const { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }
};

// Whoever calls start owns both descriptors and must close them and wait for the pid.
struct Child {
  pid_t pid = -1;
  int in = -1;   // its standard input
  int out = -1;  // its standard output
};

// Starts the sidecar with pipes for standard input and output; standard
// error stays ours. With `sigpipe_default` it starts with SIGPIPE at its
// default action, otherwise with the ignored SIGPIPE it inherits from us.
Child start(const std::vector<std::string>& args, bool sigpipe_default = false) {
  // Close-on-exec keeps the sidecar from inheriting the original pipe ends. With a copy of its own
  // input's write end it would not see the end of that input. The dup2 actions below clear the
  // flag on descriptors 0 and 1, which do stay open.
  int in[2], out[2];
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) std::abort();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  if (sigpipe_default) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    posix_spawnattr_setsigdefault(&attr, &set);
    // The signal set takes effect only when this flag is given as well.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
  }
  std::vector<char*> argv;
  std::string program = HOURLARK_ML_PATH;
  argv.push_back(program.data());
  std::vector<std::string> copies = args;
  for (auto& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  Child child;
  if (posix_spawn(&child.pid, program.c_str(), &actions, &attr, argv.data(), environ) != 0) std::abort();
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  ::close(in[0]);
  ::close(out[1]);
  // The sidecar's ends were just closed on this side. If out[1] stayed open here, reading the
  // output would not come to an end after the sidecar exits.
  child.in = in[1];
  child.out = out[0];
  return child;
}

// Writes `input`, closes the input, reads everything and waits for the end.
Finished run(const std::string& input, const std::vector<std::string>& args = {}) {
  Child child = start(args);
  // Writing needs its own thread: with a large input the sidecar could block on a full output pipe
  // while the test blocks on a full input pipe, and neither would move on.
  std::thread writer([&] {
    std::string_view rest = input;
    while (!rest.empty()) {
      const ssize_t n = ::write(child.in, rest.data(), rest.size());
      // An early end of the sidecar shows up here as a failed write; the rest of the input is
      // dropped and the caller judges by output and status.
      if (n <= 0) break;
      rest.remove_prefix(static_cast<std::size_t>(n));
    }
    ::close(child.in);
  });
  Finished r;
  char buffer[65536];
  // Runs until read returns 0, when the sidecar has closed its output, which in turn needs the
  // writer to have closed the input.
  for (ssize_t n; (n = ::read(child.out, buffer, sizeof buffer)) > 0;)
    r.out.append(buffer, static_cast<std::size_t>(n));
  writer.join();
  ::close(child.out);
  ::waitpid(child.pid, &r.status, 0);
  return r;
}

std::vector<json::Value> reply_lines(const std::string& out) {
  std::vector<json::Value> replies;
  std::size_t start = 0;
  // Each round takes the text up to the next line feed. For "{}\n{}\n" the line feeds are at 2 and
  // 5, so start ends at 6, the size of the text; anything after the last line feed leaves start
  // short of it.
  for (std::size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1) {
    auto v = json::parse_text(std::string_view(out).substr(start, end - start));
    EXPECT_TRUE(v) << out.substr(start, end - start);
    // A line that does not parse still takes a place, so later replies keep their index.
    replies.push_back(v.value_or(json::Value()));
  }
  EXPECT_EQ(start, out.size()) << "output does not end with a line feed";
  return replies;
}

std::string request(std::int64_t id, const char* method, json::Value params) {
  return json::dump(json::Value{{"id", id}, {"m", method}, {"p", std::move(params)}}) + "\n";
}

class SidecarProgram : public ::testing::Test {
 protected:
  // The desktop program ignores SIGPIPE, and its children inherit that.
  void SetUp() override { std::signal(SIGPIPE, SIG_IGN); }
};

TEST_F(SidecarProgram, VersionWhereverTheArgumentStands) {
  // The second case puts another argument first, so the program has to look beyond the first one.
  for (const auto& args :
       {std::vector<std::string>{"--version"}, std::vector<std::string>{"extra", "--version"}}) {
    // The input is never closed: the program must not wait for it.
    Child child = start(args);
    std::string out;
    char buffer[256];
    for (ssize_t n; (n = ::read(child.out, buffer, sizeof buffer)) > 0;)
      out.append(buffer, static_cast<std::size_t>(n));
    int status = -1;
    ::waitpid(child.pid, &status, 0);
    ::close(child.in);
    ::close(child.out);
    EXPECT_EQ(out, "hourlark-ml 1\n");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
}

TEST_F(SidecarProgram, AnswersEveryNonEmptyLineAndEndsWithItsInput) {
  // Five lines go in and four replies come out: the missing id is answered with -1, the line of
  // three blanks is malformed, and the empty line gets no answer.
  const Finished r = run("{\"id\":3,\"m\":\"ping\"}\n{\"id\":4,\"m\":\"status\"}\n{\"m\":\"ping\"}\n   \n\n");
  EXPECT_EQ(r.out,
            "{\"id\":3,\"r\":{}}\n"
            "{\"id\":4,\"e\":\"unknown method status\"}\n"
            "{\"id\":-1,\"e\":\"malformed request\"}\n"
            "{\"id\":-1,\"e\":\"malformed request\"}\n");
  EXPECT_TRUE(r.exited_zero());

  const Finished empty = run("");
  EXPECT_EQ(empty.out, "");
  EXPECT_TRUE(empty.exited_zero());

  // The last request has no line feed and is answered all the same; the two empty lines before it
  // are skipped.
  const Finished last = run("\n\n{\"id\":9,\"m\":\"ping\"}");
  EXPECT_EQ(last.out, "{\"id\":9,\"r\":{}}\n");
}

TEST_F(SidecarProgram, EndsWithStatusZeroWhenItsReaderIsGone) {
  // Covers both ways a write without a reader can turn out: an error when SIGPIPE is ignored, a
  // fatal signal when it is at its default and the program does nothing about it.
  for (const bool sigpipe_default : {false, true}) {
    Child child = start({}, sigpipe_default);
    ::close(child.out);
    const std::string line = "{\"id\":1,\"m\":\"ping\"}\n{\"id\":2,\"m\":\"ping\"}\n";
    // The input stays open until after the wait, so the sidecar must end because its replies
    // cannot be delivered, not because its input ended.
    EXPECT_EQ(::write(child.in, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    int status = -1;
    ::waitpid(child.pid, &status, 0);
    ::close(child.in);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  }
}

TEST_F(SidecarProgram, CapabilitiesAndEmbeddings) {
  const Finished r = run(request(1, "capabilities", nullptr) +
                         request(2, "embed",
                                 {{"texts",
                                   {"Re: invoice for March - Inbox - Mail", "", "Fwd: March invoice - Mail",
                                    "parser.cpp - compiler - Code Editor"}}}));
  ASSERT_TRUE(r.exited_zero());
  const auto replies = reply_lines(r.out);
  ASSERT_EQ(replies.size(), 2u);

  const auto& caps = replies[0].at("r");
  EXPECT_EQ(caps.at("version"), "1");
  EXPECT_EQ(caps.at("personal"), true);
  EXPECT_EQ(caps.at("llm"), "unsupportedOS");
  EXPECT_EQ(caps.at("embed"), true);
  // Read from the capabilities and then held against the embed reply, so no particular size is
  // fixed here.
  const auto dimension = caps.at("embedDimension").get<std::int64_t>();
  EXPECT_GT(dimension, 0);
  EXPECT_TRUE(caps.at("embedRevision").is_number_integer());
  EXPECT_TRUE(std::regex_match(caps.at("os").get<std::string>(), std::regex("[0-9]+\\.[0-9]+")));

  const auto& embed = replies[1].at("r");
  EXPECT_EQ(embed.at("dimension"), dimension);
  const auto& v = embed.at("vectors");
  ASSERT_EQ(v.size(), 4u);
  // An empty text gives null in its place, so vectors and texts still match by position.
  EXPECT_TRUE(v[1].is_null());
  // Dividing by the lengths makes the comparison independent of how the vectors are scaled.
  const auto cosine = [&](std::size_t a, std::size_t b) {
    double dot = 0, na = 0, nb = 0;
    for (std::int64_t i = 0; i < dimension; ++i) {
      const double x = v[a].at(i).get<double>(), y = v[b].at(i).get<double>();
      dot += x * y;
      na += x * x;
      nb += y * y;
    }
    return dot / std::sqrt(na * nb);
  };
  for (const std::size_t i : {0u, 2u, 3u}) EXPECT_EQ(v[i].size(), static_cast<std::size_t>(dimension));
  // Only the order is checked: two titles about a March invoice must be closer to each other than
  // to a source file's title.
  EXPECT_GT(cosine(0, 2), cosine(0, 3));
}

TEST_F(SidecarProgram, TrainsOnADatasetAndPredictsHeldOutTitles) {
  testing_support::TempDir dir;
  {
    std::ofstream rows(dir.file("rows.jsonl"));
    std::size_t i = 0;
    for (const auto& t : hourlark_ml::sample::titles(120, 11)) {
      // Every fourth row is held out: of 120 rows that is 30, leaving the 90 training examples
      // expected below. The inner scope closes both files before the sidecar reads them.
      rows << json::dump(json::Value{{"text", t.text}, {"label", t.label}, {"holdout", ++i % 4 == 0}})
           << "\n";
    }
    std::ofstream one(dir.file("one.jsonl"));
    one << R"({"text":"a","label":"x","holdout":false})"
           "\n"
        << R"({"text":"b","label":"x","holdout":false})"
           "\n";
  }
  // The ml folder is not created here, so training has to make it.
  const std::string model = dir.file("ml/personal-category");
  const auto unseen = hourlark_ml::sample::titles(100, 12345);
  json::Value texts = json::Value::array();
  for (const auto& t : unseen) texts.push_back(t.text);

  // The order matters: the second request loads the model that the first one writes. The third
  // aims at the same path but has a single label and must be refused.
  const Finished r = run(request(1, "train", {{"dataset", dir.file("rows.jsonl")}, {"out", model}}) +
                         request(2, "personal_predict", {{"model", model}, {"texts", texts}}) +
                         request(3, "train", {{"dataset", dir.file("one.jsonl")}, {"out", model}}));
  ASSERT_TRUE(r.exited_zero());
  const auto replies = reply_lines(r.out);
  ASSERT_EQ(replies.size(), 3u);

  const auto& trained = replies[0].at("r");
  EXPECT_EQ(trained.at("path"), model);
  EXPECT_EQ(trained.at("labels"), (json::Value{"Correspondence", "Development"}));
  EXPECT_EQ(trained.at("trainExamples"), 90);
  EXPECT_EQ(trained.at("holdoutExamples"), 30);
  EXPECT_GE(trained.at("holdoutAccuracy").get<double>(), 0.8);

  const auto& hypotheses = replies[1].at("r").at("hypotheses");
  ASSERT_EQ(hypotheses.size(), unseen.size());
  std::size_t right = 0;
  // Hypotheses are matched to titles by position. Starting best at -1 lets the first label win
  // over nothing, even with a probability of 0.
  for (std::size_t i = 0; i < unseen.size(); ++i) {
    const auto& h = hypotheses[i];
    ASSERT_TRUE(h.is_object());
    EXPECT_LE(h.size(), 10u);
    double sum = 0, best = -1;
    std::string best_label;
    for (const auto& [label, p] : h.items()) {
      sum += p.get<double>();
      if (p.get<double>() > best) best = p.get<double>(), best_label = label;
    }
    // The probabilities must add up to 1, within rounding, over the labels returned.
    EXPECT_NEAR(sum, 1.0, 1e-6);
    right += best_label == unseen[i].label ? 1 : 0;
  }
  EXPECT_GE(right, 80u) << "two kinds: chance is 50 of 100";

  // Both rows of one.jsonl carry the label x, hence "got 1"; the failure is a reply with the
  // request's id, and the program still ended with status zero.
  EXPECT_EQ(replies[2], (json::Value{{"id", 3}, {"e", "need at least two labels to train, got 1"}}));
}

}  // namespace
