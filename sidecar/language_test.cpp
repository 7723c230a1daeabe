/*
 * Pins the exact texts, schema and vote counts of the classify path by running it against a
 * scripted model that hands out prepared answers and records the calls it gets. The
 * FoundationClassifier tests look at the built pieces and draw no answer; the LanguageClassify
 * tests go through Language::classify and check its result or error, some of them the recorded
 * calls too. Answers must be queued before classify is called, in the order the samples draw them.
 * Texts are compared whole, so a changed word or line feed in a prompt fails here.
 */
#include "language.h"

#include <gtest/gtest.h>

#include <functional>

#include "scripted_language_model.h"

namespace hourlark_ml {
namespace {

// Opens the expected instructions. The two sentences below start with their own line feed, so a
// test can append or leave out either one without touching this text.
const std::string kBase =
    "You label blocks of computer activity for a private, on-device time tracker. Each block lists the "
    "apps used, their share of the time, and window titles or sites.\nChoose the category that best "
    "describes the work in the block.";
// Expected whenever a project list is given, even an empty one, and left out when the list is
// absent.
const std::string kProjectSentence =
    "\nChoose the project the work belongs to. Answer \"No project\" unless the activity clearly matches "
    "one of the listed projects.";
const std::string kDescriptionSentence =
    "\nWrite a description that only uses details present in the activity.";

// Leaves description and hint absent unless given, which is a different input from an empty or
// blank text; the detail test covers both.
Choice choice(std::string id, std::string name, std::optional<std::string> description = std::nullopt,
              std::optional<std::string> hint = std::nullopt) {
  return Choice{std::move(id), std::move(name), std::move(description), std::move(hint)};
}

// Covers three forms of a list line: description only ("Writing"), neither part ("Email") and hint
// only ("Website"). The example refers to its category and project by name, not by id.
ClassifyParams worked_example() {
  ClassifyParams p;
  p.features = "F2";
  p.categories = {choice("c1", "Writing", "Docs and articles"), choice("c2", "Email")};
  p.projects = std::vector<Choice>{choice("p1", "Website", std::nullopt, "site redesign")};
  p.examples = std::vector<Example>{{"F1", "Writing", "Website"}};
  return p;
}

// Repeats are counted per trimmed input name. "Email", " Email " and "\tEmail\n" are the first,
// second and third "Email", so they become "Email", "Email (2)" and "Email (3)". The client's own
// "Email (2)" is the first of its name and stays as it is.
TEST(UniqueNames, TrimsAndNumbersRepeatsInListOrder) {
  const auto named = uniqueNames({choice("a", "Email"), choice("b", " Email "), choice("c", "Email (2)"),
                                  choice("d", "\tEmail\n"), choice("e", "Calls")});
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Email", "a"}, {"Email (2)", "b"}, {"Email (2)", "c"}, {"Email (3)", "d"}, {"Calls", "e"}};
  // Ends the test on a size mismatch, since the loop indexes both lists with the same i.
  ASSERT_EQ(named.size(), expected.size());
  for (std::size_t i = 0; i < named.size(); ++i) {
    EXPECT_EQ(named[i].name, expected[i].first);
    EXPECT_EQ(named[i].id, expected[i].second);
  }
}

TEST(FoundationClassifier, DetailJoinsTrimmedDescriptionAndHint) {
  const struct {
    Choice in;
    std::string detail;
  } cases[] = {
      {choice("x", "A"), ""},
      {choice("x", "A", " Docs and articles\n"), ": Docs and articles"},
      {choice("x", "A", std::nullopt, "site redesign"), ": site redesign"},
      {choice("x", "A", "Docs", " drafts "), ": Docs drafts"},
      {choice("x", "A", "  ", "\n"), ""},
      {choice("x", "A", "", "hint only"), ": hint only"},
  };
  // Blank parts drop out before the join: "  " with "\n" gives nothing, not a lone ": ", and
  // "Docs" with " drafts " gets a single space between them.
  for (const auto& c : cases) EXPECT_EQ(FoundationClassifier::detail(c.in), c.detail);
}

TEST(FoundationClassifier, WorkedExampleInstructionsAndPrompt) {
  ScriptedLanguageModel model;
  const ClassifyParams p = worked_example();
  FoundationClassifier classifier(p, model);
  // The order is fixed: base, project sentence, description sentence, then categories and
  // projects, each list after an empty line. Ids such as "c1" do not appear in the text.
  EXPECT_EQ(classifier.instructions(), kBase + kProjectSentence + kDescriptionSentence +
                                           "\n\nCategories:\n- Writing: Docs and articles\n- Email"
                                           "\n\nProjects:\n- Website: site redesign");
  EXPECT_EQ(classifier.prompt(),
            "Blocks the user already labeled:\n\nF1\n=> Category: Writing, Project: Website\n\nBlock to "
            "label:\nF2");
}

// An absent project list and an empty one are different requests. Absent removes the project
// sentence, the list, the project part of examples and the schema property; empty keeps all four,
// with a bare "Projects:" heading.
TEST(FoundationClassifier, ProjectsAbsentEmptyAndExampleWithoutProject) {
  ScriptedLanguageModel model;
  ClassifyParams p = worked_example();
  p.projects.reset();
  {
    // The classifier keeps a reference to p, so the inner block ends its life before p is changed
    // for the next case.
    FoundationClassifier classifier(p, model);
    EXPECT_EQ(classifier.instructions(),
              kBase + kDescriptionSentence + "\n\nCategories:\n- Writing: Docs and articles\n- Email");
    EXPECT_EQ(classifier.prompt(),
              "Blocks the user already labeled:\n\nF1\n=> Category: Writing\n\nBlock to label:\nF2");
    const auto schema = classifier.makeSchema();
    ASSERT_EQ(schema.properties.size(), 2u);
  }
  p.projects = std::vector<Choice>{};
  // The first example names no project and is written out as "No project", because a list was
  // given. "Site" is printed although the list is empty: example names are not checked against it.
  p.examples = std::vector<Example>{{"F1", "Email", std::nullopt}, {"F3", "Writing", "Site"}};
  {
    FoundationClassifier classifier(p, model);
    EXPECT_EQ(classifier.instructions(),
              kBase + kProjectSentence + kDescriptionSentence +
                  "\n\nCategories:\n- Writing: Docs and articles\n- Email\n\nProjects:");
    EXPECT_EQ(classifier.prompt(),
              "Blocks the user already labeled:\n\nF1\n=> Category: Email, Project: No project\n\n"
              "F3\n=> Category: Writing, Project: Site\n\nBlock to label:\nF2");
    const auto schema = classifier.makeSchema();
    ASSERT_EQ(schema.properties.size(), 3u);
    ASSERT_TRUE(schema.properties[2].choice);
    // Even with nothing listed there is one text to choose, so the project property can still be
    // answered.
    EXPECT_EQ(schema.properties[2].choice->anyOf, std::vector<std::string>{"No project"});
  }
  p.examples = std::vector<Example>{};
  // An empty list of examples drops the section together with its heading, so the prompt starts at
  // the block itself.
  EXPECT_EQ(FoundationClassifier(p, model).prompt(), "Block to label:\nF2");
}

TEST(FoundationClassifier, CustomInstructionsAreTrimmedAndBlankOnesAddNothing) {
  ScriptedLanguageModel model;
  ClassifyParams p;
  p.features = "F";
  p.categories = {choice("c", "Email")};
  const std::string without = kBase + kDescriptionSentence + "\n\nCategories:\n- Email";
  // Blank text counts as none once trimmed; otherwise the heading would stand over nothing.
  p.customInstructions = " \n\t\n ";
  EXPECT_EQ(FoundationClassifier(p, model).instructions(), without);
  // Trimming touches only the ends, and the section follows the category list.
  p.customInstructions = "\n Meetings with Ada are client work. \n";
  EXPECT_EQ(FoundationClassifier(p, model).instructions(),
            without + "\n\nThe user's own instructions:\nMeetings with Ada are client work.");
}

TEST(FoundationClassifier, SchemaOffersUniqueNamesInRequestOrder) {
  ScriptedLanguageModel model;
  ClassifyParams p;
  p.features = "F";
  p.categories = {choice("a", "Email"), choice("b", " Email "), choice("c", "Writing")};
  p.projects = std::vector<Choice>{choice("p", "Website"), choice("q", "Website")};
  const auto schema = FoundationClassifier(p, model).makeSchema();
  EXPECT_EQ(schema.name, "ActivityLabel");
  ASSERT_EQ(schema.properties.size(), 3u);
  // Position is checked, not just presence: the schema asks for its properties in this order, with
  // the description ahead of the labels.
  EXPECT_EQ(schema.properties[0].name, "description");
  EXPECT_EQ(schema.properties[0].description,
            "One short past-tense sentence, at most 12 words, saying what the person worked on.");
  EXPECT_FALSE(schema.properties[0].choice);
  EXPECT_EQ(schema.properties[1].name, "category");
  EXPECT_EQ(schema.properties[1].description, "The category that best describes the work.");
  ASSERT_TRUE(schema.properties[1].choice);
  EXPECT_EQ(schema.properties[1].choice->name, "Category");
  // The schema carries the numbered names, so the model can pick the second "Email" apart from the
  // first.
  EXPECT_EQ(schema.properties[1].choice->anyOf, (std::vector<std::string>{"Email", "Email (2)", "Writing"}));
  EXPECT_EQ(schema.properties[2].name, "project");
  EXPECT_EQ(schema.properties[2].description, "The project this work belongs to, or \"No project\".");
  ASSERT_TRUE(schema.properties[2].choice);
  EXPECT_EQ(schema.properties[2].choice->name, "Project");
  // Projects are numbered on their own, and "No project" is added after the last of them.
  EXPECT_EQ(schema.properties[2].choice->anyOf,
            (std::vector<std::string>{"Website", "Website (2)", "No project"}));
}

// The count is held between 1 and 5: absent, 0 and -3 all draw one sample, 3 draws three, and 9
// draws five.
TEST(LanguageClassify, SampleCountIsClampedAndEachSampleIsAskedAlike) {
  const struct {
    std::optional<std::int64_t> samples;
    std::int64_t drawn;
  } cases[] = {{std::nullopt, 1}, {0, 1}, {-3, 1}, {1, 1}, {3, 3}, {5, 5}, {9, 5}};
  for (const auto& c : cases) {
    ScriptedLanguageModel model;
    // Five answers are queued in every case, the most the limit lets through; the number of
    // recorded calls then shows how many were drawn.
    for (int i = 0; i < 5; ++i) model.answer({{"category", "Email"}, {"description", "Wrote mail."}});
    ClassifyParams p;
    p.features = "F";
    p.categories = {choice("c-mail", "Email")};
    p.samples = c.samples;
    const auto r = Language::classify(p, model);
    // The message is evaluated only when the assertion fails, so error() is not read from a
    // successful result.
    ASSERT_TRUE(r) << r.error();
    // The result reports the samples drawn, not the number asked for: 5 for a request of 9.
    EXPECT_EQ(r->samples, c.drawn);
    EXPECT_EQ(r->categoryVotes, (std::map<std::string, std::int64_t>{{"c-mail", c.drawn}}));
    ASSERT_EQ(model.calls.size(), static_cast<std::size_t>(c.drawn));
    for (const auto& call : model.calls) {
      EXPECT_EQ(call.instructions, model.calls[0].instructions);
      EXPECT_EQ(call.prompt, "Block to label:\nF");
      EXPECT_TRUE(call.includeSchemaInPrompt);
      EXPECT_FALSE(call.options.temperature);  // greedy
      EXPECT_EQ(call.options.maximumResponseTokens, 200);
    }
  }
}

// Unlike the sample count, the temperature reaches the model as given, here 2.5.
TEST(LanguageClassify, TemperatureIsPassedUnclamped) {
  ScriptedLanguageModel model;
  model.answer({{"category", "Email"}});
  ClassifyParams p;
  p.features = "F";
  p.categories = {choice("c", "Email")};
  p.temperature = 2.5;
  ASSERT_TRUE(Language::classify(p, model));
  ASSERT_EQ(model.calls.size(), 1u);
  EXPECT_EQ(model.calls[0].options.temperature, 2.5);
}

// Answers are matched to the numbered names and counted under ids: "Email (2)" votes for "second",
// "Email" for "first". The unknown "Gardening" is dropped, so three samples leave two category
// votes. An unknown project is not dropped: "Elsewhere" joins "No project" under "none", giving 1
// + 2 = 3.
TEST(LanguageClassify, VotesCountUnderIdsOfTheFirstEqualUniqueName) {
  ScriptedLanguageModel model;
  model.answer({{"category", "Email (2)"}, {"project", "Website"}, {"description", "  Answered mail.\n"}})
      .answer({{"category", "Email"}, {"project", "No project"}, {"description", "Something else."}})
      .answer({{"category", "Gardening"}, {"project", "Elsewhere"}, {"description", "Third."}});
  ClassifyParams p;
  p.features = "F";
  p.categories = {choice("first", "Email"), choice("second", " Email ")};
  p.projects = std::vector<Choice>{choice("web", "Website"), choice("web2", "Website")};
  p.samples = 3;
  const auto r = Language::classify(p, model);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->categoryVotes, (std::map<std::string, std::int64_t>{{"first", 1}, {"second", 1}}));
  ASSERT_TRUE(r->projectVotes);
  EXPECT_EQ(*r->projectVotes, (std::map<std::string, std::int64_t>{{"web", 1}, {"none", 2}}));
  // Taken from the first sample alone and trimmed; the descriptions of later samples are not used.
  EXPECT_EQ(r->description, "Answered mail.");
  EXPECT_EQ(r->samples, 3);
  // Elapsed time varies from run to run, so only its lower bound is checked.
  EXPECT_GE(r->latencyMs, 0);
}

TEST(LanguageClassify, DescriptionsAndEmptyVoteTables) {
  {
    // Unknown category names give no vote; without projects there is no
    // project table; a blank first description is reported as "".
    ScriptedLanguageModel model;
    // Being present is what counts: the blank first description is trimmed to "" and kept, and
    // "Later one." does not replace it.
    model.answer({{"category", "Nope"}, {"description", " \n "}})
        .answer({{"category", "Nope"}, {"description", "Later one."}})
        .answer({{"category", "Nope"}});
    ClassifyParams p;
    p.features = "F";
    p.categories = {choice("c", "Email")};
    p.samples = 3;
    const auto r = Language::classify(p, model);
    ASSERT_TRUE(r) << r.error();
    EXPECT_TRUE(r->categoryVotes.empty());
    // The project table is absent here, while the category table is present but empty.
    EXPECT_FALSE(r->projectVotes);
    EXPECT_EQ(r->description, "");
  }
  {
    // A missing description is no failure; the first sample that has one
    // gives it. With an empty project list every vote goes to "none".
    ScriptedLanguageModel model;
    model.answer({{"category", "Email"}, {"project", "No project"}})
        .answer({{"category", "Email"}, {"project", "No project"}, {"description", "Second."}});
    ClassifyParams p;
    p.features = "F";
    p.categories = {choice("c", "Email")};
    p.projects = std::vector<Choice>{};
    p.samples = 2;
    const auto r = Language::classify(p, model);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->description, "Second.");
    EXPECT_EQ(*r->projectVotes, (std::map<std::string, std::int64_t>{{"none", 2}}));
  }
  {
    // When no sample has a description the result has none either, which differs from the "" of
    // the first case.
    ScriptedLanguageModel model;
    model.answer({{"category", "Email"}});
    ClassifyParams p;
    p.features = "F";
    p.categories = {choice("c", "Email")};
    const auto r = Language::classify(p, model);
    ASSERT_TRUE(r) << r.error();
    EXPECT_FALSE(r->description);
  }
}

// Each row checks which failure wins and its exact text. A failure at any sample fails the whole
// request, so votes already counted are not returned.
TEST(LanguageClassify, FailuresInTheirOrderAndWithoutPartialVotes) {
  ClassifyParams with_projects;
  with_projects.features = "F";
  with_projects.categories = {choice("c", "Email")};
  with_projects.projects = std::vector<Choice>{choice("p", "Website")};
  with_projects.samples = 3;
  // Copied after the fields are filled, so the two requests differ only in their categories.
  ClassifyParams no_categories = with_projects;
  no_categories.categories.clear();

  const struct {
    const char* name;
    std::string availability;
    const ClassifyParams* params;
    std::function<void(ScriptedLanguageModel&)> script;
    std::string error;
  } cases[] = {
      {"no categories beats an unready model", "modelNotReady", &no_categories, [](auto&) {},
       "no categories to choose from"},
      {"unready model", "modelNotReady", &with_projects, [](auto&) {}, "model unavailable: modelNotReady"},
      {"answer fails", "available", &with_projects,
       [](auto& m) {
         // Three samples are asked for; the first is good and the second fails, so its error must
         // come back in place of the one vote.
         m.answer({{"category", "Email"}, {"project", "Website"}}).fail("context window exceeded");
       },
       "context window exceeded"},
      {"category missing", "available", &with_projects,
       [](auto& m) {
         m.answer({{"project", "Website"}, {"description", "D"}});
       },
       "the answer has no text property \"category\""},
      {"project missing", "available", &with_projects,
       [](auto& m) {
         // A missing project is an error only when projects were offered; requests without a list
         // succeed on a category alone.
         m.answer({{"category", "Email"}});
       },
       "the answer has no text property \"project\""},
  };
  for (const auto& c : cases) {
    ScriptedLanguageModel model(c.availability);
    c.script(model);
    const auto r = Language::classify(*c.params, model);
    // Leaves the test at the first row that wrongly succeeds, before error() is read from a result
    // that holds none.
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error(), c.error) << c.name;
  }
}

// Together with the first row of the failure table this fixes the order of checks: "unsupportedOS"
// first, then an empty category list, then other reasons the model is unavailable.
TEST(LanguageClassify, AbsentModelIsUnsupportedBeforeAnythingElse) {
  AbsentLanguageModel model;
  EXPECT_EQ(Language::availability(model), "unsupportedOS");
  ClassifyParams p;
  p.features = "F";
  // The first pass has no categories and the second has one; both must give the same error.
  for (const bool with_categories : {false, true}) {
    if (with_categories) p.categories = {choice("c", "Email")};
    const auto r = Language::classify(p, model);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "model unavailable: unsupportedOS");
  }
}

}  // namespace
}  // namespace hourlark_ml
