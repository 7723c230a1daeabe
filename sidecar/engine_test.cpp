/*
 * Drives Engine through whole request lines and checks the replies, either as exact bytes or
 * parsed back into JSON. The cases run from the envelope through parameter errors to each method's
 * result, with a scripted language model where the classifier must answer. The training tests
 * write their data sets to a temporary directory and depend on the order of their calls, because
 * the engine under test keeps personal models between requests.
 */
#include "engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <regex>

#include "scripted_language_model.h"
#include "testing/temp_dir.h"
#include "util/json_reader.h"

namespace hourlark_ml {
namespace {

// A reply that is not JSON fails the test but still yields a default value, so the helper can
// always return.
json::Value parsed(const std::string& reply) {
  auto v = json::parse_text(reply);
  EXPECT_TRUE(v) << reply;
  return v.value_or(json::Value());
}

// Replies are compared as exact bytes, which also pins the member order and the escaping. The
// method name is matched as it stands: "Ping" and " ping" are unknown. The id must be an integer
// token within 64 signed bits, so 9223372036854775807 is echoed, while one more, 1.0 and "1" are
// malformed. A repeated "id" or "m" is malformed too, but the unknown member "x" may repeat, and
// ping ignores whatever "p" holds.
TEST(Engine, EnvelopesAndTheirFixedReplies) {
  const std::string malformed(kMalformedReply);
  const struct {
    std::string line;
    std::string reply;
  } cases[] = {
      {R"({"id":3,"m":"ping"})", R"({"id":3,"r":{}})"},
      {R"({"id":4,"m":"status"})", R"({"id":4,"e":"unknown method status"})"},
      {R"({"id":4,"m":"Ping"})", R"({"id":4,"e":"unknown method Ping"})"},
      {R"({"id":4,"m":" ping"})", R"({"id":4,"e":"unknown method  ping"})"},
      {R"({"id":4,"m":"a/b\n"})", R"({"id":4,"e":"unknown method a\/b\n"})"},
      {R"({ "m" : "ping" , "id" : 0 })", R"({"id":0,"r":{}})"},
      {R"({"id":-7,"m":"ping"})", R"({"id":-7,"r":{}})"},
      {R"({"id":9223372036854775807,"m":"ping"})", R"({"id":9223372036854775807,"r":{}})"},
      {R"({"id":1,"m":"ping","p":[1,2],"x":{"y":null},"x":3})", R"({"id":1,"r":{}})"},
      {R"({"id":1,"m":"ping","p":null})", R"({"id":1,"r":{}})"},
      {R"({"m":"ping"})", malformed},
      {R"({"id":1})", malformed},
      {"   ", malformed},
      {"not json", malformed},
      {R"([1,"ping"])", malformed},
      {R"({"id":"1","m":"ping"})", malformed},
      {R"({"id":1.0,"m":"ping"})", malformed},
      {R"({"id":1.5,"m":"ping"})", malformed},
      {R"({"id":null,"m":"ping"})", malformed},
      {R"({"id":1,"m":null})", malformed},
      {R"({"id":1,"m":7})", malformed},
      {R"({"id":9223372036854775808,"m":"ping"})", malformed},
      {R"({"id":1,"id":2,"m":"ping"})", malformed},
      {R"({"id":1,"m":"ping","m":"ping"})", malformed},
      {R"({"id":1,"m":"ping"} {})", malformed},
  };
  // One engine takes every line, so a malformed line must leave it able to answer the next.
  Engine engine;
  for (const auto& c : cases) EXPECT_EQ(engine.handle(c.line), c.reply) << c.line;
}

// Once the envelope is good, a failure carries the request's own id and not -1. A missing "p" and
// a null "p" give different messages. The classify cases also fix an order: this engine has no
// language model, so reading the parameters after asking the model would answer "model
// unavailable" instead.
TEST(Engine, BadParametersFailWithTheRequestsId) {
  const struct {
    std::string line;
    std::string error;
  } cases[] = {
      {R"({"id":7,"m":"embed"})", "missing field `p`"},
      {R"({"id":7,"m":"embed","p":null})", "invalid type: null, expected struct EmbedParams"},
      {R"({"id":7,"m":"embed","p":{}})", "missing field `texts`"},
      {R"({"id":7,"m":"embed","p":{"texts":"one"}})", "invalid type: string \"one\", expected a sequence"},
      {R"({"id":7,"m":"embed","p":{"texts":["a",2]}})", "invalid type: integer `2`, expected a string"},
      {R"({"id":7,"m":"embed","p":{"texts":[],"texts":[]}})", "duplicate field `texts`"},
      {R"({"id":7,"m":"embed","p":{"texts":[]},"p":{"texts":[]}})", "duplicate field `p`"},
      {R"({"id":7,"m":"classify","p":{"features":"F","categories":[],"samples":2.5}})",
       "invalid type: floating point `2.5`, expected i64"},
      {R"({"id":7,"m":"classify","p":{"features":"F","categories":[{"id":"c"}]}})", "missing field `name`"},
      {R"({"id":7,"m":"train","p":{"dataset":"d"}})", "missing field `out`"},
      {R"({"id":7,"m":"personal_predict","p":{"model":"m","texts":null}})",
       "invalid type: null, expected a sequence"},
  };
  Engine engine;
  for (const auto& c : cases) {
    const auto reply = parsed(engine.handle(c.line));
    // Comparing the whole object also proves that there is no "r" beside the error.
    EXPECT_EQ(reply, (json::Value{{"id", 7}, {"e", c.error}})) << c.line;
  }
}

// The "p" here is a plain string, which must do no harm because capabilities reads no parameters.
TEST(Engine, CapabilitiesOfThisPlatform) {
  Engine engine;
  const auto reply = parsed(engine.handle(R"({"id":1,"m":"capabilities","p":"anything"})"));
  ASSERT_EQ(reply.at("id"), 1);
  const auto& r = reply.at("r");
  EXPECT_EQ(r.at("version"), "1");
  EXPECT_EQ(r.at("personal"), true);
  // The default constructor installs AbsentLanguageModel, and its availability word is passed
  // through unchanged.
  EXPECT_EQ(r.at("llm"), "unsupportedOS");
  EXPECT_EQ(r.at("embed"), true);
  EXPECT_EQ(r.at("embedDimension"), Embedding::kDimension);
  EXPECT_EQ(r.at("embedRevision"), Embedding::kRevision);
  // The value depends on the running kernel, so only its shape can be checked: two numbers joined
  // by a dot.
  EXPECT_TRUE(std::regex_match(r.at("os").get<std::string>(), std::regex("[0-9]+\\.[0-9]+"))) << r.at("os");
}

// The parts are parsed as numbers and printed again, so "05.010" loses its leading zeros and
// becomes "5.10". In "6.x" the second part does not parse, which ends the loop before a dot is
// added; the empty text ends it at once.
TEST(Engine, MajorMinorOfReleaseTexts) {
  const struct {
    const char* release;
    const char* os;
  } cases[] = {{"6.1.0-18-amd64", "6.1"},
               {"15.7.3", "15.7"},
               {"26.0.0", "26.0"},
               {"05.010", "5.10"},
               {"6", "6"},
               {"6.x", "6"},
               {"", ""}};
  for (const auto& c : cases) EXPECT_EQ(major_minor(c.release), c.os) << c.release;
}

// The empty text in the middle must keep its slot as null; dropping it would shift "Docs" to index
// 1 and pair it with the wrong text.
TEST(Engine, EmbedAnswersOneEntryPerTextWithNullsInPlace) {
  Engine engine;
  const auto reply =
      parsed(engine.handle(R"({"id":2,"m":"embed","p":{"texts":["Inbox - Mail","","Docs"]}})"));
  const auto& r = reply.at("r");
  EXPECT_EQ(r.at("dimension"), Embedding::kDimension);
  const auto& vectors = r.at("vectors");
  ASSERT_EQ(vectors.size(), 3u);
  EXPECT_TRUE(vectors[1].is_null());
  // The expected vector comes straight from Embedding, so the comparison covers only the path
  // through the reply's JSON.
  const auto expected = Embedding::vector("Inbox - Mail");
  ASSERT_TRUE(expected);
  ASSERT_EQ(vectors[0].size(), expected->size());
  for (std::size_t i = 0; i < expected->size(); ++i) {
    // Every 32-bit component reads back exactly.
    EXPECT_EQ(static_cast<float>(vectors[0][i].get<double>()), (*expected)[i]);
  }
  EXPECT_EQ(vectors[2].size(), static_cast<std::size_t>(Embedding::kDimension));
}

// Sends the same request twice, once without the optional members and once with them set to null,
// and expects the same reply and the same input to the model. Each line gets its own engine and
// model, so nothing carries over between the two.
TEST(Engine, ClassifyTreatsNullOptionalMembersAsAbsent) {
  const std::string absent =
      R"({"id":5,"m":"classify","p":{"features":"F","categories":[{"id":"c","name":"Email"}]}})";
  const std::string nulls =
      R"({"id":5,"m":"classify","p":{"features":"F","categories":[{"id":"c","name":"Email","description":null,"hint":null}],)"
      R"("projects":null,"examples":null,"customInstructions":null,"samples":null,"temperature":null,"extra":1}})";
  std::vector<std::string> replies;
  std::vector<ScriptedLanguageModel::Call> calls;
  for (const auto& line : {absent, nulls}) {
    auto model = std::make_unique<ScriptedLanguageModel>();
    model->answer({{"category", "Email"}});
    // The engine takes ownership of the model, so this plain pointer is taken first. It stays
    // valid only until the engine ends with this pass of the loop, which is why the call is copied
    // out below.
    ScriptedLanguageModel* seen = model.get();
    Engine engine(std::move(model));
    auto reply = parsed(engine.handle(line));
    // The measured time differs from run to run and would spoil the comparison of the replies.
    reply["r"].erase("latencyMs");
    replies.push_back(json::dump(reply));
    ASSERT_EQ(seen->calls.size(), 1u);
    calls.push_back(seen->calls[0]);
  }
  // The vote is counted under the category's id "c", although the model answered with the name
  // "Email". The script gives no description, so that member is left out, and an absent "samples"
  // means one call.
  EXPECT_EQ(replies[0], R"({"id":5,"r":{"categoryVotes":{"c":1},"samples":1}})");
  EXPECT_EQ(replies[1], replies[0]);
  EXPECT_EQ(calls[1].instructions, calls[0].instructions);
  EXPECT_EQ(calls[1].prompt, calls[0].prompt);
  EXPECT_FALSE(calls[1].options.temperature);

  // The same valid request on a default engine stops at the availability check.
  Engine production;
  EXPECT_EQ(production.handle(absent), R"({"id":5,"e":"model unavailable: unsupportedOS"})");
}

// Trains on two rows, neither held out, then predicts with the model just written. No held-out
// rows means no accuracy to report, so the member must be missing and not null or zero.
TEST(Engine, TrainAndPredictRepliesLeaveOutAbsentMembers) {
  testing_support::TempDir dir;
  // The temporary stream is closed at the end of this statement, so both rows are in the file
  // before training reads it.
  std::ofstream(dir.file("rows.jsonl")) << R"({"text":"reply mail","label":"mail","holdout":false})"
                                           "\n"
                                        << R"({"text":"parser code","label":"code","holdout":false})"
                                           "\n";
  Engine engine;
  const auto trained = parsed(engine.handle(
      json::dump(json::Value{{"id", 11},
                             {"m", "train"},
                             {"p", {{"dataset", dir.file("rows.jsonl")}, {"out", dir.file("ml/model")}}}})));
  const auto& r = trained.at("r");
  EXPECT_EQ(r.at("path"), dir.file("ml/model"));
  EXPECT_EQ(r.at("labels"), (json::Value{"code", "mail"}));
  EXPECT_EQ(r.at("trainExamples"), 2);
  EXPECT_EQ(r.at("holdoutExamples"), 0);
  EXPECT_FALSE(r.contains("holdoutAccuracy"));

  const auto predicted = parsed(
      engine.handle(json::dump(json::Value{{"id", 12},
                                           {"m", "personal_predict"},
                                           {"p", {{"model", dir.file("ml/model")}, {"texts", {"mail"}}}}})));
  const auto& h = predicted.at("r").at("hypotheses");
  ASSERT_EQ(h.size(), 1u);
  // Probabilities must arrive as floating-point numbers, which the writer ensures by adding ".0"
  // to integral values. Each text's entry covers both labels, and they sum to 1.
  EXPECT_TRUE(h[0].at("mail").is_number_float());
  EXPECT_NEAR(h[0].at("mail").get<double>() + h[0].at("code").get<double>(), 1.0, 1e-9);

  // A data set that does not exist gives an error text under the request's own id.
  const auto one_label = parsed(engine.handle(json::dump(
      json::Value{{"id", 13},
                  {"m", "train"},
                  {"p", {{"dataset", dir.file("missing.jsonl")}, {"out", dir.file("ml/model")}}}})));
  EXPECT_EQ(one_label.at("id"), 13);
  EXPECT_TRUE(one_label.at("e").is_string());
}

// Training handed to another process: its reply is passed on as it is, its
// failure answered with the request's id, and a model that the other process
// replaced is loaded afresh.
TEST(Engine, TrainingElsewhereReplacesTheLoadedModel) {
  // Both data sets are trained to the same output path but share no label, so the labels in a
  // prediction tell which model is loaded.
  testing_support::TempDir dir;
  std::ofstream(dir.file("first.jsonl")) << R"({"text":"alpha one","label":"a","holdout":false})"
                                            "\n"
                                         << R"({"text":"beta two","label":"b","holdout":false})"
                                            "\n";
  std::ofstream(dir.file("second.jsonl")) << R"({"text":"gamma three","label":"c","holdout":false})"
                                             "\n"
                                          << R"({"text":"delta four","label":"d","holdout":false})"
                                             "\n";
  // Plays the other process: it has its own PersonalModels, so `engine` can learn of a replaced
  // model only through its own call to forget. It is declared before `engine`, as are `handed` and
  // `fail`, because the callback refers to all three.
  Engine elsewhere;
  std::vector<std::string> handed;
  bool fail = false;
  Engine engine(std::make_unique<AbsentLanguageModel>(),
                [&](std::string_view line) -> util::Result<std::string, std::string> {
                  // Recorded before the failure check, so a handover that fails is counted as
                  // well.
                  handed.emplace_back(line);
                  if (fail) return std::unexpected(std::string("the child process was ended by signal 9"));
                  return elsewhere.handle(line);
                });
  const auto train = [&](int id, const char* dataset) {
    return parsed(engine.handle(json::dump(json::Value{
        {"id", id}, {"m", "train"}, {"p", {{"dataset", dir.file(dataset)}, {"out", dir.file("model")}}}})));
  };
  const auto labels_of_prediction = [&] {
    const auto r = parsed(engine.handle(json::dump(json::Value{
        {"id", 9}, {"m", "personal_predict"}, {"p", {{"model", dir.file("model")}, {"texts", {"gamma"}}}}})));
    std::vector<std::string> labels;
    for (const auto& [label, p] : r.at("r").at("hypotheses").at(0).items()) labels.push_back(label);
    // Sorted so that the comparison does not rest on the order of the object's members.
    std::sort(labels.begin(), labels.end());
    return labels;
  };
  EXPECT_EQ(train(1, "first.jsonl").at("r").at("labels"), (json::Value{"a", "b"}));
  // This prediction is needed for the next step: it makes the engine load the first model, and a
  // stale copy would then answer "a" and "b" again after the second training.
  EXPECT_EQ(labels_of_prediction(), (std::vector<std::string>{"a", "b"}));

  EXPECT_EQ(train(2, "second.jsonl").at("r").at("labels"), (json::Value{"c", "d"}));
  EXPECT_EQ(labels_of_prediction(), (std::vector<std::string>{"c", "d"}));
  EXPECT_EQ(handed.size(), 2u);

  // From here the callback reports an error in place of a reply, which the engine must wrap with
  // the id and the "training failed: " prefix.
  fail = true;
  EXPECT_EQ(train(3, "first.jsonl"),
            (json::Value{{"id", 3}, {"e", "training failed: the child process was ended by signal 9"}}));
  EXPECT_EQ(parsed(engine.handle(R"({"id":4,"m":"train","p":{"dataset":1}})")).at("id"), 4)
      << "bad parameters are answered here, never handed on";
  // Two trainings that worked and one that failed; the request with a number as its data set added
  // nothing.
  EXPECT_EQ(handed.size(), 3u);
}

// The writer can fail after the id is already in its text, so the whole text is dropped and the
// fixed reply, with -1 in place of 8, is sent.
TEST(Engine, AResultJsonCannotHoldGivesTheFixedEncodeFailure) {
  TrainResult r;
  r.holdoutAccuracy = std::nan("");
  const std::string reply = encode_reply(8, util::Result<TrainResult, std::string>(r));
  EXPECT_EQ(reply, R"({"id":-1,"e":"encode failed"})");
  EXPECT_EQ(reply.size(), 29u);
  // With a finite number the same result encodes normally, which ties the failure to the NaN
  // alone.
  r.holdoutAccuracy = 0.5;
  EXPECT_NE(encode_reply(8, util::Result<TrainResult, std::string>(r)), reply);
}

}  // namespace
}  // namespace hourlark_ml
