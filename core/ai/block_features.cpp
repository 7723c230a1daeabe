/*
 * Clips activity segments to a time block, adds up their time per app, window title and site, and
 * renders the result as text. One pass over the segments fills two separate tallies: the app
 * records that become the text lines, and a keyed map from which the dominant app or site is
 * chosen. Both rest on the same total, so shares are fractions of recorded activity, not of the
 * block's length. Sorting and trimming start only once every segment has been added.
 */
#include "ai/block_features.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <map>

#include "util/unicode.h"

namespace ai::features {

namespace {

constexpr std::size_t kMaxApps = 6;
constexpr std::size_t kMaxSites = 3;
constexpr std::size_t kMaxTitles = 4;
constexpr std::size_t kMaxTitleChars = 90;
constexpr std::size_t kMaxAppsChars = 2800;

struct AppRecord {
  std::string name;
  std::uint64_t time = 0;
  TimedTexts titles;
  TimedTexts sites;
};

// Longest time first. The sort is stable, so equal times stay in the order add_time first saw
// them.
void sort_by_time(TimedTexts& list) {
  std::stable_sort(list.begin(), list.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
}

// The ellipsis counts towards the limit: with a limit of 90, a text of 91 characters keeps 89 and
// gains one.
std::string cut(std::string_view text, std::size_t max_chars) {
  if (util::count_scalars(text) <= max_chars) return std::string(text);
  return std::string(util::truncate_scalars(text, max_chars - 1)) + "\u2026";
}

std::string_view trim_end_ws(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\n' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return util::trim_end(s);
}

}  // namespace

void add_time(TimedTexts& list, std::string_view text, std::uint64_t ms) {
  for (auto& [t, time] : list) {
    if (t == text) {
      time += ms;
      return;
    }
  }
  list.emplace_back(std::string(text), ms);
}

std::string format_local(std::int64_t ms, std::string_view pattern) {
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  // Rounds towards minus infinity, as plain division would move instants before 1970 up a second:
  // -1 ms gives second -1, not 0.
  const std::int64_t seconds = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  if (localtime_r(&t, &tm) == nullptr) return {};
  std::string out;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    // A lone percent sign at the end of the pattern is copied as it stands.
    if (pattern[i] != '%' || i + 1 == pattern.size()) {
      out += pattern[i];
      continue;
    }
    switch (pattern[++i]) {
      case 'a':
        out += kDays[tm.tm_wday];
        break;
      case 'H':
        out += fmt::format("{:02}", tm.tm_hour);
        break;
      case 'M':
        out += fmt::format("{:02}", tm.tm_min);
        break;
      default:
        out += '%';
        out += pattern[i];
    }
  }
  return out;
}

BlockFeatures block_features(std::int64_t start_ms, std::int64_t end_ms,
                             const std::vector<activity::Segment>& segments,
                             const std::optional<PreviousEntry>& previous) {
  BlockFeatures f;
  std::vector<AppRecord> apps;
  // (kind, key) -> (label, time); ordered, so ties resolve by kind then key.
  std::map<std::pair<std::string, std::string>, std::pair<std::string, std::uint64_t>> dominance;

  for (const auto& seg : segments) {
    if (seg.kind == activity::kKindBreak) continue;
    // A segment without an end is taken to run to the end of the block.
    const std::int64_t seg_end = seg.ended_at.value_or(end_ms);
    // A segment that only touches the block gives 0 and one outside gives a negative value; both
    // are dropped before the cast to unsigned. A block whose end is not after its start drops
    // every segment this way.
    const std::int64_t overlap = std::min(end_ms, seg_end) - std::max(start_ms, seg.started_at);
    if (overlap <= 0) continue;
    const auto ms = static_cast<std::uint64_t>(overlap);
    auto app = std::find_if(apps.begin(), apps.end(), [&](const AppRecord& a) { return a.name == seg.app; });
    if (app == apps.end()) {
      apps.push_back(AppRecord{seg.app, 0, {}, {}});
      // push_back may reallocate the vector, so the iterator is taken again.
      app = apps.end() - 1;
    }
    app->time += ms;
    const std::string_view title = util::trim(seg.title);
    if (!title.empty() && title != seg.app) add_time(app->titles, title, ms);

    std::pair<std::string, std::string> key;
    std::string label;
    // Time with a domain counts for the site and not for the app in the dominance tally, while the
    // app record above still receives it. A browser can therefore lead the lines while a site is
    // dominant.
    if (seg.domain && !seg.domain->empty()) {
      add_time(app->sites, *seg.domain, ms);
      key = {"domain", *seg.domain};
      label = *seg.domain;
    } else {
      key = {"app", seg.bundle_id && !seg.bundle_id->empty() ? *seg.bundle_id : seg.app};
      label = seg.app;
    }
    // The label of the first segment with this key stays; later ones add only time.
    auto [it, inserted] = dominance.try_emplace(std::move(key), std::move(label), 0);
    it->second.second += ms;
    f.total_ms += ms;
  }

  std::stable_sort(apps.begin(), apps.end(),
                   [](const AppRecord& a, const AppRecord& b) { return a.time > b.time; });
  for (auto& a : apps) {
    sort_by_time(a.titles);
    sort_by_time(a.sites);
  }

  const std::pair<const std::pair<std::string, std::string>, std::pair<std::string, std::uint64_t>>* best =
      nullptr;
  // The strict comparison keeps the first of equal entries in map order, so "app" beats "domain"
  // on a tie.
  for (const auto& entry : dominance)
    if (best == nullptr || entry.second.second > best->second.second) best = &entry;
  if (best != nullptr && f.total_ms > 0)
    f.dominant = store::Dominant{best->first.first, best->first.second, best->second.first,
                                 static_cast<double>(best->second.second) / static_cast<double>(f.total_ms)};

  std::string lines;
  // Apps past the limit still count in total_ms, so the printed shares need not reach 100: seven
  // equal apps show six lines of 14%.
  for (std::size_t i = 0; i < apps.size() && i < kMaxApps; ++i) {
    const AppRecord& a = apps[i];
    const long pct = f.total_ms == 0
                         ? 0
                         : std::lround(100.0 * static_cast<double>(a.time) / static_cast<double>(f.total_ms));
    std::string line = fmt::format("{} {}%", a.name, pct);
    if (!a.sites.empty()) {
      line += ' ';
      for (std::size_t s = 0; s < a.sites.size() && s < kMaxSites; ++s)
        line += (s ? ", " : "") + a.sites[s].first;
    }
    if (!a.titles.empty()) {
      line += ": ";
      for (std::size_t t = 0; t < a.titles.size() && t < kMaxTitles; ++t)
        line += (t ? ", \"" : "\"") + cut(a.titles[t].first, kMaxTitleChars) + "\"";
    }
    lines += line + "\n";
  }
  if (lines.empty()) lines = "No app activity\n";
  f.apps = cut(trim_end_ws(lines), kMaxAppsChars);

  // Whole minutes, rounded down; a reversed block gives 0.
  const std::int64_t minutes = end_ms > start_ms ? (end_ms - start_ms) / 60000 : 0;
  f.text = fmt::format("{}\u2013{} ({} min)\n{}", format_local(start_ms, "%a %H:%M"),
                       format_local(end_ms, "%H:%M"), minutes, f.apps);
  if (previous)
    f.text +=
        fmt::format("\nContext: previous entry = {} ({}\u2013{})", previous->label,
                    format_local(previous->started_at, "%H:%M"), format_local(previous->ended_at, "%H:%M"));
  return f;
}

}  // namespace ai::features
