/*
 * Turns a project's name and hints into lower-cased tokens, then measures how much of a block's
 * non-break time contains one of them in its title, url or domain. Both sides go through the same
 * lower-casing, so a plain substring search ignores case. A segment that names two projects counts
 * in full for both, so the shares may add up to more than 1.
 */
#include "ai/title_mentions.h"

#include <fmt/format.h>

#include <algorithm>

#include "util/unicode.h"

namespace ai::store {

MentionTokens mention_tokens(std::string project_id, std::string_view name,
                             const std::optional<std::string>& hints) {
  std::vector<std::string_view> pieces{name};
  if (hints) {
    std::string_view rest = *hints;
    while (true) {
      const auto cut = rest.find_first_of(",\r\n");
      pieces.push_back(rest.substr(0, cut));
      if (cut == std::string_view::npos) break;
      rest.remove_prefix(cut + 1);
    }
  }
  MentionTokens out{std::move(project_id), {}};
  for (const auto piece : pieces) {
    std::string token = util::to_lower(util::trim(piece));
    // Counts characters, not bytes, so accented letters do not help a short piece through. This
    // also drops the empty piece between \r and \n.
    if (util::count_scalars(token) >= 3) out.tokens.push_back(std::move(token));
  }
  return out;
}

VoteMap title_mentions(const std::vector<MentionTokens>& projects,
                       const std::vector<activity::Segment>& segments) {
  std::vector<std::int64_t> time(projects.size(), 0);
  std::int64_t total = 0;
  for (const auto& seg : segments) {
    if (seg.kind == activity::kKindBreak) continue;
    // A segment without an end, or one that ends before it starts, adds 0 and so cannot lower the
    // total.
    const std::int64_t t = std::max<std::int64_t>(seg.ended_at.value_or(seg.started_at) - seg.started_at, 0);
    total += t;
    const std::string text =
        util::to_lower(fmt::format("{} {} {}", seg.title, seg.url.value_or(""), seg.domain.value_or("")));
    // any_of adds a segment's time once per project, however many of its tokens match.
    for (std::size_t i = 0; i < projects.size(); ++i)
      if (std::any_of(projects[i].tokens.begin(), projects[i].tokens.end(),
                      [&](const std::string& token) { return text.find(token) != std::string::npos; }))
        time[i] += t;
  }
  VoteMap shares;
  if (total <= 0) return shares;
  for (std::size_t i = 0; i < projects.size(); ++i)
    if (time[i] > 0)
      shares[projects[i].project_id] = static_cast<double>(time[i]) / static_cast<double>(total);
  return shares;
}

}  // namespace ai::store
