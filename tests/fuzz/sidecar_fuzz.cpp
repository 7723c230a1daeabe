// Fuzz target: what hourlark-ml reads. The first byte picks the reader:
// request lines through the line loop and the engine (one reply line per
// request line, each a JSON object with "id" and "r" or "e"), or a training
// dataset file through its row reader. Requests to train or to load models
// are answered from their decoded parameters only: a fuzzed path must never
// make the run write or read model folders anywhere on the machine.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <thread>

#include "engine.h"
#include "fuzz_support.h"
#include "line_loop.h"
#include "personal_models.h"
#include "protocol.h"
#include "util/json_reader.h"

namespace {

bool touches_files(std::string_view line) {
  auto value = json::parse(line);
  if (!value) return false;
  auto envelope = hourlark_ml::Envelope::from_value(*value);
  return envelope && (envelope->m == "train" || envelope->m == "personal_predict");
}

std::string answer(hourlark_ml::Engine& engine, std::string_view line) {
  if (touches_files(line)) return R"({"id":0,"e":"skipped"})";
  return engine.handle(line);
}

void is_reply(std::string_view reply) {
  auto value = json::parse(reply);
  fuzz::require(value.has_value() && value->is_object() && value->contains("id"));
  fuzz::require(value->contains("r") != value->contains("e"));
}

void request_lines(std::string_view input) {
  static hourlark_ml::Engine engine;
  int to_loop[2], from_loop[2];
  fuzz::require(pipe2(to_loop, O_CLOEXEC) == 0 && pipe2(from_loop, O_CLOEXEC) == 0);
  std::thread writer([&] {
    std::size_t at = 0;
    while (at < input.size()) {
      ssize_t n = write(to_loop[1], input.data() + at, input.size() - at);
      if (n <= 0) break;
      at += static_cast<std::size_t>(n);
    }
    close(to_loop[1]);
  });
  std::string replies;
  std::thread reader([&] {
    char buf[65536];
    ssize_t n;
    while ((n = read(from_loop[0], buf, sizeof buf)) > 0) replies.append(buf, static_cast<std::size_t>(n));
  });
  // A short line cap so that the skip-to-end path is reached by small inputs.
  hourlark_ml::serve_lines(
      to_loop[0], from_loop[1], [](std::string_view line) { return answer(engine, line); }, 4096);
  close(to_loop[0]);
  close(from_loop[1]);
  writer.join();
  reader.join();
  close(from_loop[0]);

  std::size_t start = 0;
  while (start < replies.size()) {
    std::size_t end = replies.find('\n', start);
    fuzz::require(end != std::string::npos);
    is_reply(std::string_view(replies).substr(start, end - start));
    start = end + 1;
  }
}

void dataset_file(std::string_view bytes) {
  const std::string path = fuzz::scratch_dir() + "/dataset.jsonl";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  auto rows = hourlark_ml::PersonalModels::readRows(path);
  if (!rows) fuzz::require(!rows.error().empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view rest = fuzz::as_text(data + 1, size - 1);
  if (data[0] & 1)
    dataset_file(rest);
  else
    request_lines(rest);
  return 0;
}
