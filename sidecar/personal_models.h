// The "train" and "personal_predict" methods: trains a personal text
// classifier from a dataset file written by the desktop program, places it as
// a model folder at the path it names, and answers label probabilities from
// such folders, each loaded once and kept. Lives in the Engine; called only
// from the request loop.
#pragma once

#include <expected>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "protocol.h"
#include "text_classifier.h"
#include "util/result.h"

namespace hourlark_ml {

class PersonalModels {
 public:
  // At most this many labels per text in a prediction.
  static constexpr std::size_t kMaxHypotheses = 10;

  util::Result<TrainResult, std::string> train(const TrainParams& params);
  util::Result<PredictResult, std::string> predict(const PredictParams& params);
  // Drops the loaded model at `out`, a train request's path, which another
  // process may just have replaced.
  void forget(const std::string& out);

  // The dataset's rows in file order; the first bad line fails the read.
  static util::Result<std::vector<TrainRow>, std::string> readRows(const std::string& path);

 private:
  // Loaded models by the path text exactly as a request gave it.
  std::map<std::string, std::shared_ptr<const TextClassifier>> cache;
};

}  // namespace hourlark_ml
