// Block features: a block of time and its activity segments turned into the
// text every suggestion engine reads (a time header, one line per app with
// its share, busiest sites and window titles, and an optional context line)
// plus the dominant app or site. Pure apart from the local time zone; any
// thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "activity/segment.h"
#include "ai/suggestions.h"

namespace ai::features {

struct BlockFeatures {
  std::string text;  // header, app lines, optional context line
  std::string apps;  // the app lines alone
  std::optional<store::Dominant> dominant;
  std::uint64_t total_ms = 0;
};

struct PreviousEntry {
  std::string label;
  std::int64_t started_at = 0;
  std::int64_t ended_at = 0;
};

BlockFeatures block_features(std::int64_t start_ms, std::int64_t end_ms,
                             const std::vector<activity::Segment>& segments,
                             const std::optional<PreviousEntry>& previous);

// The instant in local time with %a (Mon..Sun), %H and %M; empty when the
// instant is outside the calendar's range.
std::string format_local(std::int64_t ms, std::string_view pattern);

using TimedTexts = std::vector<std::pair<std::string, std::uint64_t>>;
// Adds to the entry with exactly that text, or appends one.
void add_time(TimedTexts& list, std::string_view text, std::uint64_t ms);

}  // namespace ai::features
