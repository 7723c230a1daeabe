/*
 * Labels one block of activity by asking a language model one or more times and counting its
 * answers as votes. uniqueNames turns the choices into the names the model sees, and these go into
 * the instructions and into the schema's allowed answers. FoundationClassifier::run sends the same
 * texts and schema for every sample, then maps each answered name back to its choice's id. Whether
 * projects were given is decided once, in the constructor, and the instructions, prompt, schema
 * and votes all follow from it.
 */
#include "language.h"

#include <algorithm>
#include <chrono>
#include <map>

#include "util/unicode.h"

namespace hourlark_ml {
namespace {

constexpr const char* kBaseInstructions =
    "You label blocks of computer activity for a private, on-device time tracker. Each block lists "
    "the apps used, their share of the time, and window titles or sites.\n"
    "Choose the category that best describes the work in the block.";
constexpr const char* kProjectSentenceStart = "\nChoose the project the work belongs to. Answer \"";
constexpr const char* kProjectSentenceEnd =
    "\" unless the activity clearly matches one of the listed projects.";
constexpr const char* kDescriptionSentence =
    "\nWrite a description that only uses details present in the activity.";
constexpr const char* kCategoriesHeader = "\n\nCategories:";
constexpr const char* kProjectsHeader = "\n\nProjects:";
constexpr const char* kListLine = "\n- ";
constexpr const char* kUserSection = "\n\nThe user's own instructions:\n";
constexpr const char* kExamplesHeader = "Blocks the user already labeled:\n";
constexpr const char* kExampleCategory = "\n=> Category: ";
constexpr const char* kExampleProject = ", Project: ";
constexpr const char* kBlockHeader = "Block to label:\n";
// The answer the model gives when no project fits. The instructions, the examples and the schema's
// options must use the same words; kNoProjectVote is the key such an answer is counted under.
constexpr const char* kNoProject = "No project";
constexpr const char* kNoProjectVote = "none";

constexpr const char* kSchemaName = "ActivityLabel";
constexpr const char* kDescriptionProperty = "description";
constexpr const char* kCategoryProperty = "category";
constexpr const char* kProjectProperty = "project";

// Passed with each call, so it limits one sample and not the whole request.
constexpr int kMaxResponseTokens = 200;
constexpr std::int64_t kMinSamples = 1;
constexpr std::int64_t kMaxSamples = 5;

// The match is exact, so it works only on names in the form uniqueNames gave them. The pointer
// leads into `choices` and is null when nothing matches.
const NamedChoice* find_by_name(const std::vector<NamedChoice>& choices, const std::string& name) {
  const auto it =
      std::find_if(choices.begin(), choices.end(), [&](const NamedChoice& c) { return c.name == name; });
  return it == choices.end() ? nullptr : &*it;
}

std::vector<std::string> names_of(const std::vector<NamedChoice>& choices) {
  std::vector<std::string> names;
  names.reserve(choices.size());
  for (const auto& c : choices) names.push_back(c.name);
  return names;
}

// `named` must come from uniqueNames(choices): the two are read at the same index, the name from
// one and the description and hint from the other.
void append_list(std::string& out, const std::vector<NamedChoice>& named,
                 const std::vector<Choice>& choices) {
  for (std::size_t i = 0; i < named.size(); ++i) {
    out += kListLine;
    out += named[i].name;
    out += FoundationClassifier::detail(choices[i]);
  }
}

}  // namespace

// Trims each name and numbers repeats, so that the model's answer can tell them apart: "Mail",
// "Mail " and "Mail" become "Mail", "Mail (2)" and "Mail (3)". Order and length stay those of the
// input, which append_list relies on.
std::vector<NamedChoice> uniqueNames(const std::vector<Choice>& choices) {
  std::map<std::string, int> seen;
  std::vector<NamedChoice> out;
  out.reserve(choices.size());
  for (const auto& choice : choices) {
    std::string name(util::trim(choice.name));
    const int count = ++seen[name];
    if (count > 1) name += " (" + std::to_string(count) + ")";
    out.push_back({std::move(name), choice.id});
  }
  return out;
}

std::string Language::availability(LanguageModel& model) { return model.availability(); }

util::Result<ClassifyResult, std::string> Language::classify(const ClassifyParams& params,
                                                             LanguageModel& model) {
  // A platform without the model at all is reported before anything in the
  // request is looked at.
  if (model.availability() == availability_word::kUnsupportedOS) {
    return std::unexpected(std::string("model unavailable: ") + availability_word::kUnsupportedOS);
  }
  // Other reasons for a missing model are left to run, which looks at the categories first.
  return FoundationClassifier(params, model).run();
}

FoundationClassifier::FoundationClassifier(const ClassifyParams& params, LanguageModel& model)
    : params_(params), model_(model), categories_(uniqueNames(params.categories)) {
  // An empty project list still counts as given: the model is then offered only "No project".
  // Without a list, projects are not mentioned at all.
  if (params.projects) projects_ = uniqueNames(*params.projects);
}

// Joins the description and the hint, each trimmed, behind a colon: " Mail work " and "inbox" give
// ": Mail work inbox". Absent and blank parts are skipped, and with neither left the result is
// empty, so the list line ends at the name.
std::string FoundationClassifier::detail(const Choice& choice) {
  std::string joined;
  for (const auto& part : {choice.description, choice.hint}) {
    if (!part) continue;
    const std::string_view trimmed = util::trim(*part);
    if (trimmed.empty()) continue;
    if (!joined.empty()) joined += ' ';
    joined += trimmed;
  }
  return joined.empty() ? std::string() : ": " + joined;
}

std::string FoundationClassifier::instructions() const {
  std::string out = kBaseInstructions;
  if (projects_) {
    out += kProjectSentenceStart;
    out += kNoProject;
    out += kProjectSentenceEnd;
  }
  out += kDescriptionSentence;
  out += kCategoriesHeader;
  append_list(out, categories_, params_.categories);
  if (projects_) {
    out += kProjectsHeader;
    append_list(out, *projects_, *params_.projects);
  }
  // Blank custom instructions add no section, so the header never stands without text.
  if (params_.customInstructions) {
    const std::string_view custom = util::trim(*params_.customInstructions);
    if (!custom.empty()) {
      out += kUserSection;
      out += custom;
    }
  }
  return out;
}

// Puts the labeled examples, if there are some, before the block to label. An example with
// features "F" and category "Email" reads "F", then "=> Category: Email", with ", Project: " and a
// name added only when projects are in play.
std::string FoundationClassifier::prompt() const {
  std::string out;
  if (params_.examples && !params_.examples->empty()) {
    out += kExamplesHeader;
    for (const auto& example : *params_.examples) {
      out += '\n';
      out += example.features;
      out += kExampleCategory;
      out += example.category;
      if (projects_) {
        out += kExampleProject;
        // With projects in play, an example without one is shown as "No project", the same answer
        // the schema allows.
        out += example.project ? *example.project : kNoProject;
      }
      out += '\n';
    }
    out += '\n';
  }
  out += kBlockHeader;
  out += params_.features;
  return out;
}

// Limits the category and the project to the listed names, while the description is free text. The
// property names must be those that run reads back from the answer.
GenerationSchema FoundationClassifier::makeSchema() const {
  GenerationSchema schema{kSchemaName, {}};
  schema.properties.push_back(
      {kDescriptionProperty,
       "One short past-tense sentence, at most 12 words, saying what the person worked on.", std::nullopt});
  schema.properties.push_back({kCategoryProperty, "The category that best describes the work.",
                               ChoiceSchema{"Category", names_of(categories_)}});
  if (projects_) {
    auto options = names_of(*projects_);
    // Added after the projects so that the model can decline them all; it has no entry in
    // projects_, and run relies on that lookup failing.
    options.emplace_back(kNoProject);
    schema.properties.push_back({kProjectProperty, "The project this work belongs to, or \"No project\".",
                                 ChoiceSchema{"Project", std::move(options)}});
  }
  return schema;
}

// Any failed call, or an answer without a category or a wanted project, ends the run with that
// error and drops the votes counted so far. Only a missing description is tolerated.
util::Result<ClassifyResult, std::string> FoundationClassifier::run() {
  // Without a category the schema would offer nothing to choose, so this is refused before the
  // model is asked about.
  if (categories_.empty()) return std::unexpected(std::string("no categories to choose from"));
  if (const std::string word = model_.availability(); word != availability_word::kAvailable) {
    return std::unexpected("model unavailable: " + word);
  }
  const auto start = std::chrono::steady_clock::now();
  const GenerationSchema schema = makeSchema();
  // An absent count means 1; 0 is raised to 1 and 9 lowered to 5.
  const std::int64_t samples = std::clamp(params_.samples.value_or(kMinSamples), kMinSamples, kMaxSamples);
  const GenerationOptions options{params_.temperature, kMaxResponseTokens};
  const std::string instructions_text = instructions();
  const std::string prompt_text = prompt();

  ClassifyResult result;
  // Created even before the first vote, so that a request with projects always gets the member.
  if (projects_) result.projectVotes.emplace();
  for (std::int64_t i = 0; i < samples; ++i) {
    auto answer = model_.respond(instructions_text, prompt_text, schema, true, options);
    if (!answer) return std::unexpected(std::move(answer).error());

    auto category = answer->value(kCategoryProperty);
    if (!category) return std::unexpected(std::move(category).error());
    // A name that is not in the list casts no vote but its sample still counts, so the votes can
    // add up to less than `samples`.
    if (const NamedChoice* c = find_by_name(categories_, *category)) ++result.categoryVotes[c->id];

    if (projects_) {
      auto project = answer->value(kProjectProperty);
      if (!project) return std::unexpected(std::move(project).error());
      const NamedChoice* p = find_by_name(*projects_, *project);
      // Here each sample does cast a vote: "No project", like a name not in the list, finds no
      // entry and is counted under "none".
      ++(*result.projectVotes)[p ? p->id : std::string(kNoProjectVote)];
    }

    // The first sample that has a description supplies it; later ones are not looked at.
    if (!result.description) {
      if (auto description = answer->value(kDescriptionProperty)) {
        result.description = std::string(util::trim(*description));
      }
    }
  }
  result.samples = samples;
  // A steady clock is unaffected by changes to the system time. The figure covers building the
  // texts and all samples together.
  result.latencyMs =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  return result;
}

}  // namespace hourlark_ml
