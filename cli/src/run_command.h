// Command execution: works out the data directory, the socket and today's
// date once, turns the parsed command into one or more operations (asking
// first where it deletes or resets), and hands them to the transport. The
// outside world is reached only through `Runtime`, so that tests can replace
// it. Main thread.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "activity/entry_filter.h"
#include "args.h"
#include "response.h"
#include "rpc/operation.h"
#include "transport.h"
#include "util/local_time.h"
#include "util/result.h"

namespace kelo {

struct Runtime {
  std::function<Response(const client::ClientPaths&, const rpc::Operation&)> call;
  std::function<Response(const client::ClientPaths&)> quit_and_wait;
  std::function<bool(const std::string& socket_path)> is_answering;
  std::function<util::Result<bool, std::string>(const client::ClientPaths&, bool show)> locate_app;
  std::function<std::int64_t()> now_ms;
  // Whether standard input and standard error are both terminals.
  std::function<bool()> is_terminal;
  // Writes the prompt on standard error and reads one line; none at the end
  // of input or when it cannot be read.
  std::function<std::optional<std::string>(const std::string& prompt)> ask;
};

// The real transport, clock and terminal.
Runtime real_runtime();

RunOutcome run_command(const Args& args, const Runtime& runtime);

// The data directory, socket directory and socket path of one run; an
// INVALID_ARGUMENT reply when they cannot be made.
util::Result<client::ClientPaths, Response> client_paths(const std::optional<std::string>& data_dir);

// Confirmed, or the reply that ends the command.
std::optional<Response> confirm(bool yes, const std::string& question, const Runtime& runtime);

// The text ids of the listed entries, in order.
std::vector<std::string> pending_ids(const json::Value& entries);

// The EntryFilter of range and filter options; the range's message on failure.
util::Result<activity::EntryFilter, std::string> build_entry_filter(const RangeArgs& range,
                                                                    const FilterArgs& filter,
                                                                    util::LocalDate today,
                                                                    std::int64_t now_ms);

}  // namespace kelo
