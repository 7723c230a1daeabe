/*
 * Trains a text classifier from a file of JSON lines, stores it as a model folder and answers
 * predictions from stored models. Training reads all rows, fits on the ones not held out, scores
 * on the rest, and only then touches the disk: it builds the model in a temporary folder and hands
 * it to place_model_folder. Predictions go through a cache keyed by the path text of the request,
 * so a replaced model must be dropped with forget before the new one can be seen.
 */
#include "personal_models.h"

#include <fmt/format.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>

#include "model_folder.h"
#include "util/json_decode.h"
#include "util/os_error.h"
#include "util/unicode.h"

namespace hourlark_ml {
namespace fs = std::filesystem;
namespace {

// The steady clock is not moved by changes of the system time, so the result cannot be negative.
// Parts of a millisecond are cut off: 1999 microseconds give 1.
std::int64_t ms_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
      .count();
}

// The absolute form of a model path, without a trailing separator; a path
// that names no folder of its own ("", "/", "..") is refused.
util::Result<fs::path, std::string> model_location(const std::string& out) {
  if (out.empty()) return std::unexpected(std::string("the model path is empty"));
  std::error_code ec;
  // Makes the path absolute without resolving links or dots, so "." keeps "." as its last part and
  // is refused below.
  fs::path path = fs::absolute(out, ec);
  if (ec) return std::unexpected(fmt::format("{}: {}", out, ec.message()));
  while (path.has_relative_path() && path.filename().empty()) path = path.parent_path();
  const fs::path name = path.filename();
  // "/d/model/" has been cut to "/d/model" by now, while "/" has no relative part to cut and
  // arrives with an empty name.
  if (name.empty() || name == "." || name == "..") {
    return std::unexpected(fmt::format("{}: not a path at which a model folder can be placed", out));
  }
  return path;
}

// Creates the missing folders above a model, private to the user like the
// rest of the program's data.
util::Result<void, std::string> create_parents(const fs::path& folder) {
  std::error_code ec;
  // Ends the recursion at the deepest folder that exists. For "/d/ml/nested" with only "/d"
  // present, "ml" is made first, then "nested".
  if (fs::is_directory(folder, ec)) return {};
  if (folder.has_relative_path() && folder.parent_path() != folder) {
    if (auto r = create_parents(folder.parent_path()); !r) return r;
  }
  // EEXIST is no failure yet, since another process may have made the folder in the meantime.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return std::unexpected(fmt::format("{}: {}", folder.string(), util::errno_description(errno)));
  }
  // Something that exists but is no directory, such as a plain file, is caught here.
  if (!fs::is_directory(folder, ec)) {
    return std::unexpected(fmt::format("{}: {}", folder.string(), util::errno_description(ENOTDIR)));
  }
  return {};
}

// The working folder in the system's temporary directory, removed with
// everything in it however training ends.
class WorkingFolder {
 public:
  // A factory, because a constructor could not return the error. The object is made only after
  // mkdir has succeeded, so the destructor removes only a folder that this call created.
  static util::Result<std::unique_ptr<WorkingFolder>, std::string> create() {
    std::error_code ec;
    const fs::path temp = fs::temp_directory_path(ec);
    if (ec) return std::unexpected(fmt::format("temporary directory: {}", ec.message()));
    fs::path path = temp / ("hourlark-ml-" + random_uuid_text());
    if (::mkdir(path.c_str(), 0700) != 0) {
      return std::unexpected(fmt::format("{}: {}", path.string(), util::errno_description(errno)));
    }
    return std::unique_ptr<WorkingFolder>(new WorkingFolder(std::move(path)));
  }
  ~WorkingFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;
  const fs::path& path() const { return path_; }

 private:
  explicit WorkingFolder(fs::path path) : path_(std::move(path)) {}
  fs::path path_;
};

}  // namespace

util::Result<std::vector<TrainRow>, std::string> PersonalModels::readRows(const std::string& path) {
  auto text = read_file(path);
  if (!text) return std::unexpected(std::move(text).error());
  // Checked for the whole file before it is split, so this message carries no line number.
  if (!util::is_valid_utf8(*text))
    return std::unexpected(fmt::format("{}: the file is not valid UTF-8", path));
  std::vector<TrainRow> rows;
  std::size_t line_number = 0;
  std::string_view rest = *text;
  while (!rest.empty()) {
    ++line_number;
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    // A last line without a newline gives npos; the rest then becomes empty and the loop ends
    // after that row.
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    // Only a truly empty line is skipped; one holding spaces goes to the parser and fails.
    if (line.empty()) continue;
    auto row = json::from_text<TrainRow>(line);
    if (!row) return std::unexpected(fmt::format("{} line {}: {}", path, line_number, row.error()));
    rows.push_back(std::move(*row));
  }
  return rows;
}

util::Result<TrainResult, std::string> PersonalModels::train(const TrainParams& params) {
  const auto start = std::chrono::steady_clock::now();
  auto rows = readRows(params.dataset);
  if (!rows) return std::unexpected(std::move(rows).error());

  std::map<std::string, std::vector<std::string>> texts_by_label;
  // Points into `rows`, which must stay unchanged until the scoring is done.
  std::vector<const TrainRow*> holdout;
  std::int64_t train_examples = 0;
  for (const TrainRow& row : *rows) {
    if (row.holdout) {
      holdout.push_back(&row);
    } else {
      texts_by_label[row.label].push_back(row.text);
      ++train_examples;
    }
  }
  // Counts labels of training rows only; a label seen just among held-out rows does not help.
  if (texts_by_label.size() < 2) {
    return std::unexpected(fmt::format("need at least two labels to train, got {}", texts_by_label.size()));
  }

  const TextClassifier model = TextClassifier::train(texts_by_label);

  TrainResult result;
  // Without held-out rows the accuracy stays unset, which also avoids dividing zero by zero. Three
  // right out of four give 0.75.
  if (!holdout.empty()) {
    std::size_t right = 0;
    for (const TrainRow* row : holdout) right += model.predict(row->text) == row->label ? 1 : 0;
    result.holdoutAccuracy = static_cast<double>(right) / static_cast<double>(holdout.size());
  }

  auto out = model_location(params.out);
  if (!out) return std::unexpected(std::move(out).error());
  if (auto parents = create_parents(out->parent_path()); !parents) return std::unexpected(parents.error());

  auto work = WorkingFolder::create();
  if (!work) return std::unexpected(std::move(work).error());
  // A subfolder, because write_model_folder insists on creating the model folder itself.
  const fs::path built = (*work)->path() / "Personal.model";
  if (auto written = write_model_folder(built, model); !written) return std::unexpected(written.error());
  if (auto placed = place_model_folder(built, *out); !placed) return std::unexpected(placed.error());

  // Comes after the placing, so that the next prediction for this path loads the new model.
  forget(out->string());

  result.path = out->string();
  result.trainExamples = train_examples;
  result.holdoutExamples = static_cast<std::int64_t>(holdout.size());
  result.labels = model.labels();
  result.trainMs = ms_since(start);
  return result;
}

void PersonalModels::forget(const std::string& out) {
  cache.erase(out);
  // Erases the resolved form as well, so "/d/model/" also drops the entry "/d/model". A path that
  // model_location refuses has only its literal text erased.
  if (auto location = model_location(out)) cache.erase(location->string());
}

util::Result<PredictResult, std::string> PersonalModels::predict(const PredictParams& params) {
  auto found = cache.find(params.model);
  if (found == cache.end()) {
    // A failed load returns before anything is stored, so a later request tries the disk again.
    auto loaded = load_model_folder(params.model);
    if (!loaded) return std::unexpected(std::move(loaded).error());
    found = cache.emplace(params.model, std::make_shared<const TextClassifier>(std::move(*loaded))).first;
  }
  const TextClassifier& model = *found->second;
  PredictResult result;
  result.hypotheses.reserve(params.texts.size());
  // One entry per text, in the order of the request.
  for (const auto& text : params.texts) result.hypotheses.push_back(model.hypotheses(text, kMaxHypotheses));
  return result;
}

}  // namespace hourlark_ml
