// The on-device language model as the classifier sees it: whether it can be
// used, and one structured answer per fresh session. This platform ships no
// such model, so the program uses AbsentLanguageModel; tests put a scripted
// model in its place. Used only from the request loop.
#pragma once

#include <expected>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "util/result.h"

namespace hourlark_ml {

// Availability words that "capabilities" reports and that end the
// "model unavailable: " failure; a model may also report "deviceNotEligible",
// "appleIntelligenceNotEnabled", "modelNotReady" or "unknown".
namespace availability_word {
inline constexpr const char* kAvailable = "available";
inline constexpr const char* kUnsupportedOS = "unsupportedOS";
}  // namespace availability_word

// A choice among fixed texts.
struct ChoiceSchema {
  std::string name;
  std::vector<std::string> anyOf;
};

// One required property of the answer: free text, or a choice.
struct SchemaProperty {
  std::string name;
  std::string description;
  std::optional<ChoiceSchema> choice;
};

// An object schema whose properties are all required, in this order.
struct GenerationSchema {
  std::string name;
  std::vector<SchemaProperty> properties;
};

struct GenerationOptions {
  // Absent: greedy decoding. Present: the model's default sampling at this
  // temperature.
  std::optional<double> temperature;
  int maximumResponseTokens = 200;
};

// The generated object: its text properties by name.
struct GeneratedContent {
  std::map<std::string, std::string> properties;

  // The text of one property; fails when the answer lacks it.
  util::Result<std::string, std::string> value(const std::string& property) const;
};

class LanguageModel {
 public:
  virtual ~LanguageModel() = default;
  // One of the availability words, asked afresh every time.
  virtual std::string availability() = 0;
  // One answer from a new session that starts without history and with
  // `instructions`; the answer follows `schema`, which is also shown in the
  // prompt when `includeSchemaInPrompt` is set.
  virtual util::Result<GeneratedContent, std::string> respond(const std::string& instructions,
                                                              const std::string& prompt,
                                                              const GenerationSchema& schema,
                                                              bool includeSchemaInPrompt,
                                                              const GenerationOptions& options) = 0;
};

// The production model on this platform: there is none.
class AbsentLanguageModel final : public LanguageModel {
 public:
  std::string availability() override;
  util::Result<GeneratedContent, std::string> respond(const std::string& instructions,
                                                      const std::string& prompt,
                                                      const GenerationSchema& schema,
                                                      bool includeSchemaInPrompt,
                                                      const GenerationOptions& options) override;
};

}  // namespace hourlark_ml
