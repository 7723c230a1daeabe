/*
 * Runs run_child against real processes: small shell commands for the ways a child can end, then
 * the sidecar program itself for a training request. The fixture ignores SIGPIPE around each test,
 * as run_child requires of its caller. Expected failures are compared by their full text, so a
 * change of wording in run_child shows up here.
 */
#include "child_process.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>

#include "testing/temp_dir.h"
#include "util/json_reader.h"

namespace hourlark_ml {
namespace {

class ChildProcess : public ::testing::Test {
 protected:
  // As in the sidecar: a child that ends unread must not end the test.
  void SetUp() override { previous_ = std::signal(SIGPIPE, SIG_IGN); }
  // Puts back the handler that SetUp replaced, so that other tests in the same process keep
  // theirs.
  void TearDown() override { std::signal(SIGPIPE, previous_); }

 private:
  void (*previous_)(int) = SIG_DFL;
};

TEST_F(ChildProcess, AnswersOneLineOnlyFromAChildThatEndsWell) {
  // 1 MiB. Echoed by cat, it fills both pipes unless input and output move at the same time; given
  // to a child that never reads, it leaves input unsent when the child ends.
  const std::string big(1 << 20, 'x');  // more than a pipe holds
  // An answer counts only with a clean end: "echo half; exit 3" does write a line, yet the status
  // decides and the line is dropped.
  const struct {
    const char* name;
    std::vector<std::string> argv;
    std::string input;
    util::Result<std::string, std::string> answer;
  } cases[] = {
      {"one line back", {"/bin/sh", "-c", "cat"}, "a reply\n", "a reply"},
      {"a line longer than a pipe holds", {"/bin/sh", "-c", "cat"}, big + "\n", big},
      {"killed",
       {"/bin/sh", "-c", "kill -KILL $$"},
       big,
       std::unexpected("the child process was ended by signal 9")},
      {"a failure status",
       {"/bin/sh", "-c", "echo half; exit 3"},
       big,
       std::unexpected("the child process ended with status 3")},
      {"no answer", {"/bin/sh", "-c", "true"}, "x\n", std::unexpected("the child process gave no answer")},
      {"two lines", {"/bin/sh", "-c", "cat"}, "a\nb\n", std::unexpected("the child process gave no answer")},
      {"no program",
       {"/nonexistent/hourlark-ml"},
       "x\n",
       std::unexpected("/nonexistent/hourlark-ml: No such file or directory")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto answer = run_child(c.argv, c.input);
    // Stops the test on a mismatch, since the branches below read the value or the error of both
    // sides. The cut to 80 characters keeps the 1 MiB answer out of the failure message.
    ASSERT_EQ(answer.has_value(), c.answer.has_value()) << (answer ? answer->substr(0, 80) : answer.error());
    if (answer) {
      EXPECT_EQ(*answer, *c.answer);
    } else {
      EXPECT_EQ(answer.error(), c.answer.error());
    }
  }
}

// The real sidecar started as the copy that trains: one request in, its
// reply out, and the model in place.
TEST_F(ChildProcess, TheSidecarAnswersOneTrainRequestAndEnds) {
  testing_support::TempDir dir;
  // The stream is a temporary, closed at the end of this statement, so the rows are on disk before
  // the child looks for them.
  std::ofstream(dir.file("rows.jsonl")) << R"({"text":"reply mail","label":"mail","holdout":false})"
                                           "\n"
                                        << R"({"text":"parser code","label":"code","holdout":false})"
                                           "\n";
  const std::string request =
      json::dump(json::Value{{"id", 5},
                             {"m", "train"},
                             {"p", {{"dataset", dir.file("rows.jsonl")}, {"out", dir.file("ml/model")}}}});
  const auto answer = run_child({HOURLARK_ML_PATH, std::string(kOneRequestArgument)}, request + "\n");
  ASSERT_TRUE(answer) << answer.error();
  const auto reply = json::parse_text(*answer);
  ASSERT_TRUE(reply) << *answer;
  EXPECT_EQ(reply->at("id"), 5);
  // The labels come back sorted, not in row order: the "mail" row was written first.
  EXPECT_EQ(reply->at("r").at("labels"), (json::Value{"code", "mail"}));
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("ml/model")));

  // Empty input closes the child's standard input at once, so it finds no request line and must
  // end with status 1.
  EXPECT_EQ(run_child({HOURLARK_ML_PATH, std::string(kOneRequestArgument)}, ""),
            std::unexpected(std::string("the child process ended with status 1")))
      << "no request is a failure, not an empty answer";
}

}  // namespace
}  // namespace hourlark_ml
