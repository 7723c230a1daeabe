// Fuzz target: the arguments the web interface sends with a command, for
// every command name and for names that match none. The text is read as the
// bridge reads it (the strict JSON reader; a failure never reaches a
// command) or handed over as a bytes payload, then each argument is decoded
// exactly as the dispatcher does, stopping before the command's work. The
// answer is nothing (the arguments read) or one failure text: "Command {name}
// not found", one "invalid args `{key}` for command `{name}`: {reason}" with
// the reason as the dispatcher words it, or the rejected word of the two
// commands that check one before any lock.
//
// Input: byte 0 picks the payload's kind (bit 0: bytes) and byte 1 the
// command by its place in the sorted command set, or with 0xff the name that
// follows in the input up to its first NUL (how the seeds name theirs). The
// rest is the arguments.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "commands/dispatcher.h"
#include "commands/registry.h"
#include "fuzz_support.h"
#include "util/json_reader.h"

namespace {

constexpr std::uint8_t kNameFollows = 0xff;

struct Commands {
  commands::Registry registry = commands::command_set();
  std::vector<std::string> names = registry.names();
};

const Commands& command_set() {
  static const Commands set = [] {
    // The one command that acts before reaching for the program writes the
    // autostart entry: keep it inside the scratch folder.
    setenv("HOME", fuzz::scratch_dir().c_str(), 1);
    setenv("XDG_CONFIG_HOME", fuzz::scratch_dir().c_str(), 1);
    return Commands{};
  }();
  return set;
}

bool is_key(std::string_view key) {
  if (key.empty()) return false;
  for (char c : key)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
  return true;
}

// A text argument of the payload, when it is one. Of a key given twice the
// last counts, as for the commands themselves.
std::optional<std::string> text_arg(const commands::Payload& payload, std::string_view key) {
  const auto* value = std::get_if<json::Value>(&payload);
  if (value == nullptr) return std::nullopt;
  const json::Value* found = json::member(*value, key);
  if (found == nullptr || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

// The failure is exactly one of the texts a command answers before its work.
void check_failure(std::string_view name, const commands::Payload& payload, const std::string& text) {
  if (name == "entry_rollup") {
    if (auto word = text_arg(payload, "groupBy"); word && text == "unknown grouping " + *word) return;
  }
  if (name == "export_time_entries") {
    if (auto word = text_arg(payload, "format"); word && text == "unknown export format " + *word) return;
  }
  constexpr std::string_view kPrefix = "invalid args `";
  fuzz::require(text.starts_with(kPrefix));
  const std::size_t key_end = text.find('`', kPrefix.size());
  fuzz::require(key_end != std::string::npos);
  const std::string key = text.substr(kPrefix.size(), key_end - kPrefix.size());
  fuzz::require(is_key(key));
  const std::string middle = "` for command `" + std::string(name) + "`: ";
  fuzz::require(text.compare(key_end, middle.size(), middle) == 0);
  const std::string_view reason = std::string_view(text).substr(key_end + middle.size());
  fuzz::require(!reason.empty() && !reason.starts_with("invalid args"));

  const std::string command = "command " + std::string(name);
  if (std::holds_alternative<commands::Bytes>(payload)) {
    fuzz::require(reason ==
                  command + " expected a value for key " + key + " but the IPC call used a bytes payload");
    return;
  }
  const auto& value = std::get<json::Value>(payload);
  const bool present = json::member(value, key) != nullptr;
  if (!present) {
    fuzz::require(reason == command + " missing required key " + key);
  } else {
    // A value that was given never reads as missing.
    fuzz::require(!reason.starts_with(command + " missing required key"));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const Commands& set = command_set();
  const bool bytes = (data[0] & 1) != 0;
  std::string_view rest = fuzz::as_text(data + 2, size - 2);
  std::string name;
  if (data[1] != kNameFollows) {
    name = set.names[data[1] % set.names.size()];
  } else {
    const std::size_t end = rest.find('\0');
    if (end == std::string_view::npos) return 0;
    name = rest.substr(0, end);
    rest.remove_prefix(end + 1);
  }

  commands::Payload payload;
  if (bytes) {
    payload = commands::Bytes(rest.begin(), rest.end());
  } else {
    auto value = json::parse_text(rest);
    if (!value) return 0;
    payload = std::move(*value);
  }

  const auto failure = commands::read_arguments(set.registry, name, payload);
  if (set.registry.find(name) == nullptr) {
    fuzz::require(failure == commands::not_found_text(name));
  } else if (failure) {
    check_failure(name, payload, *failure);
  }
  return 0;
}
