/*
 * Tests training, placing, loading and caching of personal models through PersonalModels, with
 * real files in temporary folders. The fixture keeps datasets and models in one folder and
 * redirects the system's temporary directory to another, so each test can list both and find
 * leftovers. Most checks compare a whole directory listing or part of an error message. Small
 * datasets are written by hand with row(), larger ones come from seeded sample titles.
 */
#include "personal_models.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numeric>

#include "model_folder.h"
#include "sample_titles.h"
#include "testing/temp_dir.h"
#include "util/json_reader.h"

namespace hourlark_ml {
namespace {
namespace fs = std::filesystem;

// Points the system temporary directory at a folder of the test's own, so
// that leftovers of training can be looked for.
class ScopedTmpdir {
 public:
  explicit ScopedTmpdir(const fs::path& dir) {
    // Copied into a string at once, since the pointer from getenv may not outlive the setenv that
    // follows.
    if (const char* old = std::getenv("TMPDIR")) old_ = old;
    ::setenv("TMPDIR", dir.c_str(), 1);
  }
  ~ScopedTmpdir() {
    if (old_) {
      ::setenv("TMPDIR", old_->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }

 private:
  // Empty when the variable was not set, in which case the destructor unsets it instead of
  // restoring an empty value.
  std::optional<std::string> old_;
};

// Gives one JSON line without its newline; callers add it, so a test can also end a file without
// one.
std::string row(std::string_view text, std::string_view label, bool holdout) {
  return json::dump(json::Value{{"text", text}, {"label", label}, {"holdout", holdout}});
}

void write_text(const fs::path& path, const std::string& text) {
  // The stream is a temporary, so the file is flushed and closed when this statement ends. An
  // existing file is overwritten, which lets loops reuse one name.
  std::ofstream(path, std::ios::binary) << text;
}

// Sorted because directory order is unspecified. Names beginning with a dot are listed too, so a
// staged or backup folder left beside a model would show up.
std::vector<std::string> entries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class PersonalModelsTest : public ::testing::Test {
 protected:
  PersonalModelsTest() : tmpdir_(tmp_.path()) {}

  // Training rows of two kinds of work, every fifth one held out.
  fs::path titles_dataset(const std::string& name, std::size_t count, std::uint64_t seed) {
    std::string text;
    std::size_t i = 0;
    // The counter goes up before the test, so rows 5, 10, 15 and so on are held out: 40 of 200,
    // leaving 160 for training.
    for (const auto& t : sample::titles(count, seed)) text += row(t.text, t.label, ++i % 5 == 0) + "\n";
    const fs::path path = dir_.path() / name;
    write_text(path, text);
    return path;
  }

  fs::path dataset(const std::string& name, const std::string& text) {
    const fs::path path = dir_.path() / name;
    write_text(path, text);
    return path;
  }

  testing_support::TempDir dir_;
  testing_support::TempDir tmp_;
  // Must be declared after `tmp_`: it needs that path when constructed, and as the later member it
  // is destroyed first, restoring the variable before the folder goes.
  ScopedTmpdir tmpdir_;
  PersonalModels models_;
};

TEST_F(PersonalModelsTest, TrainsPlacesAndPredictsFromTheModelFolder) {
  // Neither "ml" nor "nested" exists yet, so training has to create both.
  const fs::path out = dir_.path() / "ml" / "nested" / "personal-category";
  const auto trained = models_.train({titles_dataset("rows.jsonl", 200, 1).string(), out.string()});
  ASSERT_TRUE(trained) << trained.error();
  EXPECT_EQ(trained->path, out.string());
  EXPECT_EQ(trained->trainExamples, 160);
  EXPECT_EQ(trained->holdoutExamples, 40);
  ASSERT_TRUE(trained->holdoutAccuracy);
  EXPECT_GE(*trained->holdoutAccuracy, 0.9);
  EXPECT_EQ(trained->labels, (std::vector<std::string>{"Correspondence", "Development"}));
  EXPECT_GE(trained->trainMs, 0);
  EXPECT_TRUE(is_model_folder(out));
  EXPECT_TRUE(entries(tmp_.path()).empty()) << "the working folder was left behind";
  // The only entry is the model, so the staged folder was renamed and not copied or left.
  EXPECT_EQ(entries(out.parent_path()), std::vector<std::string>{"personal-category"});

  const auto predicted = models_.predict(
      {out.string(), {"Re: contract for Grace - Inbox - Mail", "lexer.cpp - cache - Code Editor"}});
  ASSERT_TRUE(predicted) << predicted.error();
  ASSERT_EQ(predicted->hypotheses.size(), 2u);
  const char* expected_top[] = {"Correspondence", "Development"};
  for (std::size_t i = 0; i < 2; ++i) {
    const auto& h = predicted->hypotheses[i];
    ASSERT_EQ(h.size(), 2u);
    EXPECT_EQ(h[0].first, expected_top[i]);
    // There are only two labels, fewer than the limit, so no probability is cut off and the two
    // add up to one.
    EXPECT_NEAR(h[0].second + h[1].second, 1.0, 1e-9);
  }

  // A request without texts succeeds and gives an empty list.
  const auto none = models_.predict({out.string(), {}});
  ASSERT_TRUE(none) << none.error();
  EXPECT_TRUE(none->hypotheses.empty());
}

TEST_F(PersonalModelsTest, AtMostTenLabelsPerText) {
  std::string text;
  // Twelve labels, two more than a prediction may list. The two-digit names keep alphabetical and
  // numeric order the same.
  for (int label = 0; label < 12; ++label) {
    for (int i = 0; i < 3; ++i)
      text += row(fmt::format("topic{} note {}", label, i), fmt::format("L{:02}", label), false) + "\n";
  }
  const fs::path out = dir_.path() / "twelve";
  const auto trained = models_.train({dataset("twelve.jsonl", text).string(), out.string()});
  ASSERT_TRUE(trained) << trained.error();
  EXPECT_EQ(trained->labels.size(), 12u);
  const auto predicted = models_.predict({out.string(), {"topic3 note"}});
  ASSERT_TRUE(predicted) << predicted.error();
  const auto& h = predicted->hypotheses.at(0);
  ASSERT_EQ(h.size(), PersonalModels::kMaxHypotheses);
  EXPECT_EQ(h[0].first, "L03");
  const double sum =
      std::accumulate(h.begin(), h.end(), 0.0, [](double s, const auto& p) { return s + p.second; });
  // The two labels left out hold the missing share, so the sum may stay below one; the small
  // allowance is for rounding.
  EXPECT_LE(sum, 1.0 + 1e-9);
  // The ten largest of twelve probabilities hold at least 10/12 of the total, about 0.83, even
  // when all are equal, so a lower sum would mean that likelier labels were dropped.
  EXPECT_GT(sum, 0.8);
}

TEST_F(PersonalModelsTest, CountsLabelsOfTrainingRowsOnly) {
  const struct {
    const char* name;
    std::string rows;
    std::string error;
  } cases[] = {
      {"empty file", "", "need at least two labels to train, got 0"},
      {"holdout rows only", row("a", "x", true) + "\n" + row("b", "y", true) + "\n",
       "need at least two labels to train, got 0"},
      {"one label", row("a", "x", false) + "\n" + row("b", "x", false) + "\n" + row("c", "y", true) + "\n",
       "need at least two labels to train, got 1"},
  };
  // In the last case "y" occurs only in a held-out row, so the count is 1 and not 2.
  for (const auto& c : cases) {
    const auto r = models_.train({dataset("d.jsonl", c.rows).string(), (dir_.path() / "m").string()});
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error(), c.error) << c.name;
    // The label check comes before any folder is made, so not even an empty one may appear.
    EXPECT_FALSE(fs::exists(dir_.path() / "m")) << c.name;
  }
}

TEST_F(PersonalModelsTest, BadDatasetsFailWholeAndLeaveTheOldModel) {
  const fs::path out = dir_.path() / "model";
  // Puts a good model in place first; the failing runs below all aim at the same path.
  ASSERT_TRUE(models_.train({titles_dataset("good.jsonl", 40, 2).string(), out.string()}));
  const std::string first_line = row("a", "x", false) + "\n";
  const struct {
    const char* name;
    std::string text;
    std::string error_part;
  } cases[] = {
      {"holdout missing",
       first_line + R"({"text":"b","label":"y"})"
                    "\n",
       "missing field `holdout`"},
      {"holdout as a number",
       first_line + R"({"text":"b","label":"y","holdout":0})"
                    "\n",
       "invalid type: integer `0`, expected a boolean"},
      {"repeated member",
       first_line + R"({"text":"b","text":"c","label":"y","holdout":false})"
                    "\n",
       "duplicate field `text`"},
      {"not JSON", first_line + "text,label\n", "line 2"},
      {"blank line of spaces", first_line + "   \n" + row("b", "y", false), "line 2"},
      {"not UTF-8", first_line + "{\"text\":\"b\xFF\",\"label\":\"y\",\"holdout\":false}", "not valid UTF-8"},
  };
  // The case with a line of spaces has two labels in its good rows, so it can only fail because of
  // that line and not for lack of labels.
  for (const auto& c : cases) {
    const auto r = models_.train({dataset("bad.jsonl", c.text).string(), out.string()});
    ASSERT_FALSE(r) << c.name;
    // Looks for a part of the message, because the full text also holds the path of the temporary
    // folder.
    EXPECT_NE(r.error().find(c.error_part), std::string::npos) << c.name << ": " << r.error();
  }
  // A file that cannot be opened fails with the system's own reason.
  const auto missing = models_.train({(dir_.path() / "absent.jsonl").string(), out.string()});
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().find("No such file or directory"), std::string::npos) << missing.error();

  EXPECT_TRUE(is_model_folder(out));
  // Nothing has been predicted at this path before and training does not fill the cache, so this
  // really reads the old model from disk.
  EXPECT_TRUE(models_.predict({out.string(), {"Inbox (3) - Ada - Mail"}}));
  EXPECT_TRUE(entries(tmp_.path()).empty());
}

TEST_F(PersonalModelsTest, BlankLinesAreSkippedAndHoldoutAccuracyIsAShare) {
  // Blank lines stand at the start and, through the loop, between rows.
  std::string text = "\n\n";
  for (int i = 0; i < 6; ++i) {
    text += row(fmt::format("invoice reply mail {}", i), "mail", false) + "\n\n";
    text += row(fmt::format("compiler parser code {}", i), "code", false) + "\n";
  }
  const fs::path out = dir_.path() / "m";
  const auto without = models_.train({dataset("a.jsonl", text).string(), out.string()});
  ASSERT_TRUE(without) << without.error();
  // Six rounds of two rows each.
  EXPECT_EQ(without->trainExamples, 12);
  EXPECT_EQ(without->holdoutExamples, 0);
  // Unset rather than zero, so "not measured" differs from "all wrong".
  EXPECT_FALSE(without->holdoutAccuracy);

  // Three held-out rows that are easy, one whose label was never trained on.
  text += row("reply to invoice mail", "mail", true) + "\n" + row("parser code review", "code", true) + "\n" +
          row("compiler code", "code", true) + "\n" + row("invoice mail", "finance", true);
  const auto with = models_.train({dataset("b.jsonl", text).string(), out.string()});
  ASSERT_TRUE(with) << with.error();
  EXPECT_EQ(with->holdoutExamples, 4);
  // Three of four are right, as "finance" is not a label the model can answer. 0.75 is exact in
  // binary, so plain equality works.
  EXPECT_EQ(with->holdoutAccuracy, 0.75);
  // The label that occurs only in a held-out row is not among the model's labels.
  EXPECT_EQ(with->labels, (std::vector<std::string>{"code", "mail"}));
}

TEST_F(PersonalModelsTest, RetrainingReplacesTheModelAndDropsItFromTheCache) {
  const fs::path out = dir_.path() / "model";
  const auto first =
      dataset("first.jsonl", row("alpha one", "a", false) + "\n" + row("beta two", "b", false));
  const auto second =
      dataset("second.jsonl", row("gamma three", "c", false) + "\n" + row("delta four", "d", false));
  ASSERT_TRUE(models_.train({first.string(), out.string()}));
  // Loads the first model into the cache; without this step the test could not notice an entry
  // that was wrongly kept.
  const auto before = models_.predict({out.string(), {"alpha"}});
  ASSERT_TRUE(before);
  EXPECT_EQ(before->hypotheses.at(0).at(0).first, "a");

  // The trailing slash makes the text differ from the cached key, so this passes only if training
  // drops the entry under the cleaned path.
  ASSERT_TRUE(models_.train({second.string(), out.string() + "/"}));
  const auto after = models_.predict({out.string(), {"gamma"}});
  ASSERT_TRUE(after) << after.error();
  // The first model knows only "a" and "b", so "c" can only come from the second.
  EXPECT_EQ(after->hypotheses.at(0).at(0).first, "c");
  // Neither the old model nor a staged folder is left beside the new one.
  EXPECT_EQ(entries(dir_.path()), (std::vector<std::string>{"first.jsonl", "model", "second.jsonl"}));
}

TEST_F(PersonalModelsTest, LoadsEachModelPathOnceAndFailsWithoutAModel) {
  const fs::path out = dir_.path() / "model";
  ASSERT_TRUE(models_.train({titles_dataset("rows.jsonl", 30, 3).string(), out.string()}));
  // Fills the cache before the folder is taken away.
  ASSERT_TRUE(models_.predict({out.string(), {"x"}}));
  fs::remove_all(out);
  EXPECT_TRUE(models_.predict({out.string(), {"Fwd: offer - Mail"}})) << "served from the cache";
  // Another spelling of the path is another cache entry, and there is no
  // model behind it any more; the texts are not looked at.
  const auto other = models_.predict({(dir_.path() / "." / "model").string(), {}});
  ASSERT_FALSE(other);
  EXPECT_NE(other.error().find("No such file or directory"), std::string::npos) << other.error();

  const fs::path stranger = dir_.path() / "stranger";
  fs::create_directory(stranger);
  // The file name is the right one but there is no marker, so loading stops before the
  // classifier's bytes are read.
  write_text(stranger / "classifier.bin", "HLPM");
  const auto refused = models_.predict({stranger.string(), {"x"}});
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().find("not a personal model"), std::string::npos) << refused.error();
}

TEST_F(PersonalModelsTest, NeverReplacesWhatIsNotOneOfItsModels) {
  const auto rows = titles_dataset("rows.jsonl", 30, 4);
  const fs::path model = dir_.path() / "real-model";
  ASSERT_TRUE(models_.train({rows.string(), model.string()}));

  const fs::path file = dir_.path() / "notes.txt";
  write_text(file, "keep me");
  const fs::path folder = dir_.path() / "Documents";
  fs::create_directory(folder);
  write_text(folder / "thesis.tex", "keep me too");
  const fs::path link = dir_.path() / "link-to-model";
  // Leads to a genuine model, yet placing looks at the link itself and refuses it.
  fs::create_directory_symlink(model, link);

  // Covers a plain file, a foreign folder, a link and the very dataset being read. Each run trains
  // fully and is stopped only when the model is to be placed.
  for (const fs::path& out : {file, folder, link, dir_.path() / "rows.jsonl"}) {
    const auto r = models_.train({rows.string(), out.string()});
    ASSERT_FALSE(r) << out;
    EXPECT_NE(r.error().find("not a personal model written by hourlark-ml"), std::string::npos) << r.error();
  }
  EXPECT_EQ(entries(folder), std::vector<std::string>{"thesis.tex"});
  EXPECT_TRUE(fs::is_symlink(link));
  // The folder behind the link is still a whole model.
  EXPECT_TRUE(is_model_folder(model));
  // The complete listing also shows that each refused run removed its staged folder.
  EXPECT_EQ(entries(dir_.path()), (std::vector<std::string>{"Documents", "link-to-model", "notes.txt",
                                                            "real-model", "rows.jsonl"}));
  // These are turned down by model_location, before any folder is created.
  for (const char* bad : {"", "/", "..", "."}) {
    EXPECT_FALSE(models_.train({rows.string(), bad})) << bad;
  }
  EXPECT_TRUE(entries(tmp_.path()).empty());
}

TEST_F(PersonalModelsTest, MovesTheModelAcrossFileSystems) {
  // The working folder lies in the temporary directory; when that is on
  // another file system than the model, the model is copied over.
  struct stat shm {
  }, here{};
  // Device numbers tell file systems apart; with equal ones a plain rename would do and the copy
  // would go untested.
  if (::stat("/dev/shm", &shm) != 0 || ::stat(dir_.path().c_str(), &here) != 0 || shm.st_dev == here.st_dev) {
    GTEST_SKIP() << "no second file system to train across";
  }
  char pattern[] = "/dev/shm/hourlark-test-XXXXXX";
  // mkdtemp writes the chosen name over the X's, so the pattern must be a writable array.
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const fs::path other_tmp = pattern;
  {
    // Overrides the fixture's setting for this block only, and gives it back before the folder is
    // removed below.
    ScopedTmpdir elsewhere(other_tmp);
    const fs::path out = dir_.path() / "model";
    const auto rows = titles_dataset("rows.jsonl", 30, 5);
    ASSERT_TRUE(models_.train({rows.string(), out.string()}));
    // The first run finds the place free; the second finds a model there and takes the swapping
    // path, again after a copy.
    const auto again = models_.train({rows.string(), out.string()});
    ASSERT_TRUE(again) << again.error();
    EXPECT_TRUE(models_.predict({out.string(), {"Fwd: offer - Mail"}}));
    // The copied originals are gone as well, not just the working folder's name.
    EXPECT_TRUE(entries(other_tmp).empty());
    EXPECT_EQ(entries(dir_.path()), (std::vector<std::string>{"model", "rows.jsonl"}));
  }
  fs::remove_all(other_tmp);
}

}  // namespace
}  // namespace hourlark_ml
